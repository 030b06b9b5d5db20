// Posting, sending and retrieving messages for the windows and threads of this process.
#pragma once

#include "platform/window.h"
#include "window/ThreadQueue.h"
#include "window/WindowManager.h"

#include <functional>
#include <memory>

namespace velmora::platform {

class MessagePump {
public:
    enum class Retrieval {
        Message, // *message holds it
        Nothing, // nothing waits (only without waiting)
        BadWindow, // the filter window is not a window of the calling thread
    };

    // The heart of GetMessageW and PeekMessageW. Messages sent by other threads are handled first; then come
    // posted messages, the quit request, WM_PAINT for a window waiting to be painted, and due timers.
    static Retrieval retrieve(MSG* message, const MessageFilter& filter, bool remove, bool wait);

    // Posts to a window of this process (kind: the status bit it counts as); ERROR_INVALID_WINDOW_HANDLE when
    // the window is gone.
    static bool post(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT kind);
    static void postToQueue(ThreadQueue& queue, HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT kind);

    // A call on the window's own thread is direct; from another thread it waits for the owner to handle it.
    // A window that is gone answers 0 with ERROR_INVALID_WINDOW_HANDLE.
    static LRESULT send(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    // Runs task on the thread that owns the queue: at once when that is the calling thread, otherwise when the
    // owner next handles sent messages.
    static void runOnThread(DWORD threadId, std::function<void()> task);

    // Handles one call other threads handed to the calling thread; false when none waits. Releases the lock
    // around the call.
    static bool handleIncoming(std::unique_lock<std::mutex>& held, ThreadQueue& queue);

private:
    static LRESULT callOwnProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static void stamp(MSG& message);
};

} // namespace velmora::platform

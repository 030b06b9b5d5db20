// The window system of this process: its classes, windows and thread queues behind one lock. Window procedures
// are never called with the lock held.
#pragma once

#include "platform/window.h"
#include "window/ThreadQueue.h"
#include "window/WindowClassTable.h"
#include "window/WindowRecord.h"

#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace velmora::platform {

class WindowManager {
public:
    static WindowManager& instance();

    std::unique_lock<std::mutex> lock() { return std::unique_lock<std::mutex>(m_mutex); }

    // The calling thread's queue, made on first use; call it without the lock held.
    std::shared_ptr<ThreadQueue> currentQueue();

    // The rest needs the lock held.
    WindowClassTable& classes() { return m_classes; }
    std::shared_ptr<WindowRecord> find(HWND window) const;
    // Enters the record with a fresh handle, unique among the processes of the device.
    HWND add(const std::shared_ptr<WindowRecord>& record);
    void remove(HWND window);
    // Every window in the order of creation.
    std::vector<std::shared_ptr<WindowRecord>> windows() const;
    std::shared_ptr<ThreadQueue> queueOf(DWORD threadId) const;
    std::vector<std::shared_ptr<ThreadQueue>> queues() const;

    // The first visible window of the thread that waits to be painted and that the filter takes.
    std::shared_ptr<WindowRecord> windowToPaint(DWORD threadId, const MessageFilter& filter) const;
    // Visible with all its ancestors.
    bool isVisible(const WindowRecord& record) const;
    // window is ancestor or one of its descendants.
    bool isWithin(HWND window, HWND ancestor) const;
    HWND topLevelOf(HWND window) const;
    POINT screenOrigin(const WindowRecord& record) const;

    // The last pointer position injected, given to every message as its point.
    POINT pointerPosition() const { return m_pointerPosition; }
    void setPointerPosition(POINT position) { m_pointerPosition = position; }

    // The process a window handle belongs to (its high bits) and whether that is this process.
    static DWORD processOf(HWND window);
    static bool isLocal(HWND window);

private:
    friend struct QueueBinding;
    WindowManager();
    // The thread has ended: its windows go without messages, its waiting senders are answered with 0.
    void threadEnded(const std::shared_ptr<ThreadQueue>& queue);

    std::mutex m_mutex;
    WindowClassTable m_classes;
    std::map<HWND, std::shared_ptr<WindowRecord>> m_windows;
    std::map<DWORD, std::shared_ptr<ThreadQueue>> m_queues;
    DWORD m_nextSequence;
    POINT m_pointerPosition {};
};

} // namespace velmora::platform

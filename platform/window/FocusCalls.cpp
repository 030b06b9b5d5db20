// Focus and capture, which belong to the calling thread, and the foreground window of the device.
#include "platform/kernel.h"
#include "platform/window.h"
#include "window/Activation.h"
#include "window/CallSupport.h"
#include "window/WindowManager.h"

using namespace velmora::platform;

namespace {

// The window of the calling thread, or none with the last error set.
std::shared_ptr<WindowRecord> ownWindow(WindowManager& manager, const ThreadQueue& queue, HWND window)
{
    auto record = localWindow(manager, window);
    // localWindow has already set the error when there is no record. This check adds the case of a
    // window in this process that belongs to another thread.
    if (record && record->threadId != queue.threadId()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    return record;
}

} // namespace

HWND SetFocus(HWND window)
{
    WindowManager& manager = WindowManager::instance();
    std::shared_ptr<ThreadQueue> queue = manager.currentQueue();
    HWND previous;
    {
        auto held = manager.lock();
        // A null window skips the check and takes the focus away from the thread.
        if (window != nullptr && !ownWindow(manager, *queue, window)) return nullptr;
        previous = queue->focus();
        if (previous == window) return previous;
        // Stored before any message is sent, so a handler that calls GetFocus already sees the new
        // state.
        queue->setFocus(window);
    }
    // The loser is told first, and each message names the other window in wParam.
    if (previous != nullptr) sendIfWindow(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
    // The window that lost the focus may have taken it elsewhere meanwhile.
    if (window != nullptr && GetFocus() == window)
        sendIfWindow(window, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
    return previous;
}

HWND GetFocus()
{
    WindowManager& manager = WindowManager::instance();
    std::shared_ptr<ThreadQueue> queue = manager.currentQueue();
    auto held = manager.lock();
    // The queue can still hold the handle of a window that is gone; such a handle is reported as
    // no focus.
    return manager.find(queue->focus()) ? queue->focus() : nullptr;
}

BOOL SetForegroundWindow(HWND window)
{
    return Activation::bringToForeground(window) ? TRUE : FALSE;
}

HWND GetForegroundWindow()
{
    return Activation::foreground();
}

HWND SetCapture(HWND window)
{
    WindowManager& manager = WindowManager::instance();
    std::shared_ptr<ThreadQueue> queue = manager.currentQueue();
    HWND previous;
    {
        auto held = manager.lock();
        // Unlike SetFocus, null is not accepted here and fails as an invalid handle.
        // ReleaseCapture is the way to give the capture up.
        if (!ownWindow(manager, *queue, window)) return nullptr;
        previous = queue->capture();
        if (previous == window) return previous;
        queue->setCapture(window);
    }
    // The former holder learns from lParam which window has the capture now. Setting the same
    // window again returned earlier, without a message.
    if (previous != nullptr) sendIfWindow(previous, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(window));
    return previous;
}

// Succeeds even when the thread holds no capture; then no message is sent.
BOOL ReleaseCapture()
{
    WindowManager& manager = WindowManager::instance();
    std::shared_ptr<ThreadQueue> queue = manager.currentQueue();
    HWND previous;
    {
        auto held = manager.lock();
        previous = queue->capture();
        queue->setCapture(nullptr);
    }
    // Sent after the capture is cleared and the lock released, so the handler may set a new
    // capture. A zero lParam says that no window took it over.
    if (previous != nullptr) sendIfWindow(previous, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND GetCapture()
{
    WindowManager& manager = WindowManager::instance();
    std::shared_ptr<ThreadQueue> queue = manager.currentQueue();
    auto held = manager.lock();
    // As with the focus, a handle whose window no longer exists counts as none.
    return manager.find(queue->capture()) ? queue->capture() : nullptr;
}

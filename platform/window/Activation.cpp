/*
 * Moves the foreground between windows and keeps the active window of the threads concerned in
 * step. A change is recorded first, then passed to the old and the new window through request,
 * which runs it on the owning thread or sends it to the owning process. Thread state changes under
 * the manager's lock, while messages go out after the lock is released, because window procedures
 * may call back into code that takes it.
 */
#include "window/Activation.h"

#include "platform/kernel.h"
#include "window/CallSupport.h"
#include "window/ForegroundRecord.h"
#include "window/MessagePump.h"
#include "window/ProcessChannel.h"
#include "window/PublishedWindows.h"
#include "window/WindowManager.h"

namespace velmora::platform {

namespace {

// A child window leads to its top-level window. One that is being destroyed gives null, which
// bringToForeground reports as an invalid handle.
HWND localTopLevel(HWND window)
{
    WindowManager& manager = WindowManager::instance();
    auto held = manager.lock();
    auto record = manager.find(window);
    if (!record || record->state == WindowState::Destroying) return nullptr;
    return manager.topLevelOf(window);
}

bool localWindowExists(HWND window)
{
    WindowManager& manager = WindowManager::instance();
    auto held = manager.lock();
    return manager.find(window) != nullptr;
}

} // namespace

bool Activation::bringToForeground(HWND window)
{
    HWND top = nullptr;
    if (WindowManager::isLocal(window))
        top = localTopLevel(window);
    else if (PublishedWindows::find(window))
        top = window;
    if (top == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    // Read before the record is overwritten, or the window losing the foreground would no longer
    // be known.
    HWND previous = foreground();
    ForegroundRecord::set(top);
    // A window already in the foreground is not deactivated. It is still asked to activate, which
    // does nothing if its thread already has it active.
    if (previous != nullptr && previous != top) request(previous, false, top);
    request(top, true, previous);
    return true;
}

HWND Activation::foreground()
{
    HWND window = ForegroundRecord::get();
    if (window == nullptr) return nullptr;
    // The record can outlive its window, so the handle is checked before it is returned.
    bool exists
        = WindowManager::isLocal(window) ? localWindowExists(window) : PublishedWindows::find(window).has_value();
    return exists ? window : nullptr;
}

void Activation::activate(HWND window, HWND previous)
{
    WindowManager& manager = WindowManager::instance();
    std::shared_ptr<ThreadQueue> queue = manager.currentQueue();
    HWND before;
    {
        auto held = manager.lock();
        auto record = manager.find(window);
        // The active window belongs to the thread's queue, so a call on a thread other than the
        // window's owner changes nothing.
        if (!record || record->state != WindowState::Alive || record->threadId != queue->threadId()) return;
        before = queue->active();
        if (before == window) return;
        queue->setActive(window);
    }
    // The window told here is this thread's former active one, which can differ from previous, the
    // device's former foreground window.
    if (before != nullptr) sendIfWindow(before, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(window));
    sendIfWindow(window, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(previous));
}

void Activation::deactivate(HWND window, HWND next)
{
    WindowManager& manager = WindowManager::instance();
    std::shared_ptr<ThreadQueue> queue = manager.currentQueue();
    HWND focus;
    {
        auto held = manager.lock();
        // If another window has become active meanwhile, a late request must not clear it.
        if (queue->active() != window) return;
        queue->setActive(nullptr);
        focus = queue->focus();
        // A focus outside this window is left alone and gets no WM_KILLFOCUS.
        if (focus != nullptr && !manager.isWithin(focus, window)) focus = nullptr;
        if (focus != nullptr) queue->setFocus(nullptr);
    }
    sendIfWindow(window, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(next));
    if (focus != nullptr) sendIfWindow(focus, WM_KILLFOCUS, reinterpret_cast<WPARAM>(next), 0);
}

void Activation::withdraw(HWND window)
{
    request(window, false, nullptr);
    ForegroundRecord::forget(window);
}

void Activation::request(HWND window, bool activating, HWND other)
{
    if (WindowManager::isLocal(window)) {
        DWORD owner;
        {
            WindowManager& manager = WindowManager::instance();
            auto held = manager.lock();
            auto record = manager.find(window);
            if (!record) return;
            owner = record->threadId;
        }
        // The lock is released by now, since activate and deactivate take it themselves. They also
        // look at the state again, because it may have changed before they run.
        MessagePump::runOnThread(owner, [window, activating, other] {
            if (activating)
                activate(window, other);
            else
                deactivate(window, other);
        });
        return;
    }
    auto folder = PublishedWindows::folder();
    if (!folder) return;
    RemoteRequest remote;
    remote.kind = activating ? RemoteRequestKind::Activate : RemoteRequestKind::Deactivate;
    remote.window = reinterpret_cast<std::uint64_t>(window);
    remote.otherWindow = reinterpret_cast<std::uint64_t>(other);
    ProcessChannel::send(*folder, static_cast<pid_t>(WindowManager::processOf(window)), remote);
}

} // namespace velmora::platform

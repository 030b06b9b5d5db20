// Timers: a due timer gives its thread one WM_TIMER when nothing else waits, then counts its period again.
#include "platform/kernel.h"
#include "platform/window.h"
#include "window/CallSupport.h"
#include "window/WindowManager.h"

#include <algorithm>

using namespace velmora::platform;

namespace {

constexpr UINT s_shortestElapse = 10;
constexpr UINT s_longestElapse = 0x7FFFFFFF;

} // namespace

UINT_PTR SetTimer(HWND window, UINT_PTR timerId, UINT elapse, TIMERPROC timerProc)
{
    WindowManager& manager = WindowManager::instance();
    std::shared_ptr<ThreadQueue> queue = manager.currentQueue();
    auto held = manager.lock();
    if (window != nullptr) {
        auto record = localWindow(manager, window);
        if (!record) return 0;
        if (record->threadId != queue->threadId()) {
            SetLastError(ERROR_ACCESS_DENIED);
            return 0;
        }
    }
    elapse = std::clamp(elapse, s_shortestElapse, s_longestElapse);
    UINT_PTR id = queue->setTimer(window, timerId, elapse, timerProc, std::chrono::steady_clock::now());
    queue->wake();
    // A window's timer 0 is still a timer; the caller must see success.
    return id != 0 ? id : 1;
}

BOOL KillTimer(HWND window, UINT_PTR timerId)
{
    WindowManager& manager = WindowManager::instance();
    std::shared_ptr<ThreadQueue> queue = manager.currentQueue();
    auto held = manager.lock();
    std::shared_ptr<ThreadQueue> owner = queue;
    if (window != nullptr) {
        auto record = localWindow(manager, window);
        if (!record) return FALSE;
        owner = manager.queueOf(record->threadId);
    }
    if (owner && owner->killTimer(window, timerId)) return TRUE;
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

// The paint cycle: InvalidateRect and ValidateRect change a window's update region; while it is not empty and the
// window is visible, the owner thread's GetMessageW produces WM_PAINT once nothing else waits; BeginPaint takes it.
#include "platform/kernel.h"
#include "platform/window.h"
#include "window/CallSupport.h"
#include "window/MessagePump.h"
#include "window/Painting.h"
#include "window/WindowManager.h"
#include "window/WindowSystem.h"

using namespace velmora::platform;

BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase)
{
    // Gathered under the lock and reported after it, so the notification runs without the lock.
    // Only windows for which Painting::invalidate returns true are listed.
    std::vector<HWND> invalidated;
    {
        WindowManager& manager = WindowManager::instance();
        auto held = manager.lock();
        if (window == nullptr) {
            // Every window of the process, as a repaint of the whole screen would.
            for (const auto& record : manager.windows()) {
                if (Painting::invalidate(manager, *record, nullptr, erase != FALSE))
                    invalidated.push_back(record->handle);
            }
        } else {
            auto record = localWindow(manager, window);
            // localWindow finds no window of this process here, so nothing is invalidated and
            // nobody is notified.
            if (!record) return FALSE;
            if (Painting::invalidate(manager, *record, rect, erase != FALSE)) invalidated.push_back(window);
        }
    }
    for (HWND changed : invalidated)
        WindowSystem::notifyInvalidated(changed);
    return TRUE;
}

BOOL ValidateRect(HWND window, const RECT* rect)
{
    WindowManager& manager = WindowManager::instance();
    auto held = manager.lock();
    auto record = localWindow(manager, window);
    if (!record) return FALSE;
    // Works on the update region alone: unlike InvalidateRect, it sends no notification.
    Painting::validate(*record, rect);
    return TRUE;
}

BOOL GetUpdateRect(HWND window, LPRECT rect, BOOL erase)
{
    WindowManager& manager = WindowManager::instance();
    auto held = manager.lock();
    auto record = localWindow(manager, window);
    if (!record) return FALSE;
    // Reports the region without emptying it, so WM_PAINT stays due; BeginPaint is what takes it.
    if (rect != nullptr) *rect = record->update.empty ? RECT {} : record->update.bounds;
    return record->update.empty ? FALSE : TRUE;
}

BOOL UpdateWindow(HWND window)
{
    // Decided under the lock and acted on after it, because send takes the lock itself.
    bool needsPaint;
    {
        WindowManager& manager = WindowManager::instance();
        auto held = manager.lock();
        auto record = localWindow(manager, window);
        if (!record) return FALSE;
        // The same conditions must hold as for a queued paint: something to update, a living
        // window, and one that is visible.
        needsPaint = !record->update.empty && record->state == WindowState::Alive && manager.isVisible(*record);
    }
    // Sent rather than posted, so the window paints before this returns, ahead of messages still
    // in its queue. A window of another thread is waited for.
    if (needsPaint) MessagePump::send(window, WM_PAINT, 0, 0);
    return TRUE;
}

HDC BeginPaint(HWND window, LPPAINTSTRUCT paint)
{
    {
        WindowManager& manager = WindowManager::instance();
        auto held = manager.lock();
        auto record = localWindow(manager, window);
        if (!record) return nullptr;
        if (paint == nullptr) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        *paint = PAINTSTRUCT {};
        // The bounds and the erase flag are copied first, since validating below clears the region
        // they come from.
        paint->rcPaint = record->update.empty ? RECT {} : record->update.bounds;
        paint->fErase = record->update.erase ? TRUE : FALSE;
        // Emptied before the painting starts. Otherwise GetMessageW would keep producing WM_PAINT,
        // and an InvalidateRect made while painting could not be told from the old region.
        Painting::validate(*record, nullptr);
    }
    // Asked for after the lock is released, like the notifications in this group of calls.
    paint->hdc = WindowSystem::paintContext(window);
    return paint->hdc;
}

BOOL EndPaint(HWND window, const PAINTSTRUCT* paint)
{
    if (!IsWindow(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // The update region was already taken by BeginPaint, so all that is left is to report that the
    // window has been painted.
    WindowSystem::notifyPainted(window);
    return TRUE;
}

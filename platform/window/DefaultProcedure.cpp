// What a window does with a message its procedure leaves to the system.
#include "platform/kernel.h"
#include "platform/window.h"
#include "window/CallSupport.h"
#include "window/WindowManager.h"

#include <algorithm>

using namespace velmora::platform;

namespace {

LRESULT setText(HWND window, LPCWSTR text)
{
    bool topLevel;
    {
        WindowManager& manager = WindowManager::instance();
        auto held = manager.lock();
        auto record = manager.find(window);
        if (!record) return FALSE;
        // A null text clears the title.
        record->title = text != nullptr ? text : L"";
        topLevel = record->isTopLevel();
    }
    // Published after the lock is released, because publishWindow takes it and reads the stored
    // title again.
    if (topLevel) publishWindow(window);
    return TRUE;
}

// WM_ACTIVATE gives the window the focus unless the focus already lies inside it.
void takeFocus(HWND window)
{
    // GetFocus takes the lock itself, so it is called before the block, just as SetFocus, which
    // sends messages, is called after it.
    HWND focus = GetFocus();
    {
        WindowManager& manager = WindowManager::instance();
        auto held = manager.lock();
        if (focus != nullptr && manager.isWithin(focus, window)) return;
    }
    SetFocus(window);
}

} // namespace

LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        // The pair marks the window as painted even though nothing is drawn; otherwise WM_PAINT
        // would keep coming.
        if (BeginPaint(window, &paint)) EndPaint(window, &paint);
        return 0;
    }
    case WM_ACTIVATE:
        // The low word carries the activation state. Losing activation needs nothing here, as
        // Activation::deactivate removes the focus.
        if (LOWORD(wParam) != WA_INACTIVE) takeFocus(window);
        return 0;
    case WM_SETTEXT:
        return setText(window, reinterpret_cast<LPCWSTR>(lParam));
    case WM_GETTEXT: {
        WindowManager& manager = WindowManager::instance();
        auto held = manager.lock();
        auto record = manager.find(window);
        // A capacity of 0 returns here, before copyText would set the last error.
        if (!record || wParam == 0) return 0;
        // WPARAM can be wider than int, so the capacity is limited to the largest int; a larger
        // one could turn negative in the cast and be refused by copyText.
        return copyText(
            record->title, reinterpret_cast<LPWSTR>(lParam), static_cast<int>(std::min<WPARAM>(wParam, 0x7FFFFFFF)));
    }
    case WM_GETTEXTLENGTH: {
        WindowManager& manager = WindowManager::instance();
        auto held = manager.lock();
        auto record = manager.find(window);
        // The terminator is not counted, so a buffer for WM_GETTEXT needs one character more.
        return record ? static_cast<LRESULT>(record->title.size()) : 0;
    }
    default:
        return 0;
    }
}

LRESULT CallWindowProcW(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (procedure == nullptr) return 0;
    return procedure(window, message, wParam, lParam);
}

// Input as the device's stylus and keys deliver it, for the presentation and the tools that inject input: the
// window under the stylus (or the one holding the capture) gets pointer messages in its client coordinates, the
// focus window gets the keys.
#pragma once

#include "platform/window.h"

#include <mutex>

namespace velmora::platform {

enum class PointerAction { Down, Move, Up };

class VELMORA_PLATFORM_API InputRouter {
public:
    static constexpr DWORD s_doubleClickTime = 500;

    // A stylus action at a device-screen point. A second press on the same window of a class with CS_DBLCLKS,
    // within the double-click time and the SM_CXDOUBLECLK x SM_CYDOUBLECLK box, becomes WM_LBUTTONDBLCLK. False
    // when no window takes it.
    static bool pointer(PointerAction action, POINT screenPoint);
    // A key press or release for the focus window of the top-level window's thread, or the top-level window
    // itself when the focus is elsewhere. The key observer sees it after it is posted.
    static bool key(HWND topLevel, UINT virtualKey, bool down);
    // A typed character for the same window, as WM_CHAR with UTF-16 code units.
    static bool character(HWND topLevel, wchar_t character);

private:
    struct Press {
        HWND window = nullptr;
        DWORD time = 0;
        POINT point {};
        bool doubleClick = false;
    };

    static HWND pointerTarget(POINT screenPoint);
    static HWND keyTarget(HWND topLevel);
    static POINT pointerPosition();
    static bool isDoubleClick(HWND window, POINT screenPoint, DWORD time);

    static std::mutex s_mutex;
    static Press s_lastPress;
    static bool s_pressed;
};

} // namespace velmora::platform

// Turns the stylus and the keys of the device into the messages its windows get, the same for the X11 window
// and for input injected by the device tool. Points are in device-screen coordinates; the windows get them in
// their client coordinates.
//
// The stylus: a press goes to the thread's capture window or else the window under it, moves only while pressed,
// and a second press on a window whose class asks for double clicks, within the double-click time and distance
// of the first, comes as WM_LBUTTONDBLCLK. Keys go to the focus window of the main window's thread, or to the
// main window when nothing of that thread has the focus.
#pragma once

#include <optional>

#include "platform/window.h"
#include "window/WindowSystem.h"

namespace velmora::platform {

class VELMORA_PLATFORM_API InputRouter {
public:
    static constexpr DWORD s_doubleClickTime = 500;

    // Each answers false when no main window is there to take input. time: the tick count the press came at.
    bool stylusDown(POINT point, DWORD time);
    bool stylusMove(POINT point);
    bool stylusUp(POINT point);
    // repeat: the key was already down (a held key's repeated press).
    bool keyDown(UINT virtualKey, bool repeat);
    bool keyUp(UINT virtualKey);
    // A typed character that no key press makes through TranslateMessage; one UTF-16 code unit.
    bool character(wchar_t unit);

    bool pressed() const { return m_pressed; }

private:
    struct Click {
        HWND window = nullptr;
        POINT point{};
        DWORD time = 0;
    };

    // The window the stylus at point talks to, if any.
    static std::optional<WindowSnapshot> pointerTarget(const WindowSnapshot& main, POINT point);
    static HWND keyTarget(const WindowSnapshot& main);
    bool isDoubleClick(const WindowSnapshot& target, POINT point, DWORD time) const;
    static void postPointer(const WindowSnapshot& target, UINT message, WPARAM keys, POINT point);
    void postKey(const WindowSnapshot& main, UINT message, UINT virtualKey, LPARAM flags) const;

    bool m_pressed = false;
    // Where the stylus was last: the position every message carries.
    POINT m_lastPoint{};
    std::optional<Click> m_lastClick;
};

}  // namespace velmora::platform

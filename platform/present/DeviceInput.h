// The stylus and the keys of the device as the presentation feeds them to the window system, the same for the
// X11 window and for input injected by the device tool: the stylus moves only while it is pressed, and keys and
// characters go to the main window's side of the screen (its thread's focus window, or the main window).
#pragma once

#include "platform/window.h"

namespace velmora::platform {

class DeviceInput {
public:
    void setMainWindow(HWND window) { m_mainWindow = window; }

    // Device-screen coordinates.
    void stylusDown(POINT point);
    void stylusMove(POINT point);
    void stylusUp(POINT point);
    void keyDown(UINT virtualKey);
    void keyUp(UINT virtualKey);
    // One UTF-16 code unit of a character that no key press makes through TranslateMessage.
    void character(wchar_t unit);

private:
    HWND m_mainWindow = nullptr;
    bool m_pressed = false;
};

} // namespace velmora::platform

// The foreground window of the device and the active window of each thread. Activating a window sends it
// WM_ACTIVATE, whose default handling gives it the focus; deactivating takes the focus from inside it.
#pragma once

#include "platform/window.h"

namespace velmora::platform {

class Activation {
public:
    // SetForegroundWindow: the window's top-level window, of this or another process, becomes the foreground
    // window and its thread activates it; the thread of the window before deactivates that one.
    static bool bringToForeground(HWND window);
    // The foreground window while it exists, else none.
    static HWND foreground();

    // On the thread that owns the window.
    static void activate(HWND window, HWND previous);
    static void deactivate(HWND window, HWND next);

    // A window that is hidden or destroyed stops being active and in the foreground.
    static void withdraw(HWND window);

private:
    static void request(HWND window, bool activating, HWND other);
};

} // namespace velmora::platform

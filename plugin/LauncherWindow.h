// The procedure of the invisible launcher window: the panel host's messages arrive here. The start message makes
// sure one fresh main program runs; the others are passed on to the main window.
#pragma once

#include <platform/window.h>

class LauncherWindow {
public:
    // Answers 0 to every message and never uses the default procedure.
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

private:
    // Posts the message number, with both parameters 0, to the main window when one exists.
    static void relay(UINT message);
};

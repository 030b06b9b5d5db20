// Makes sure exactly one fresh main program runs: an old one is asked to close, then ended, and only when its
// window is gone is a new one started from the plug-in's folder. Blocks the calling thread for up to 15 s.
#pragma once

#include <platform/window.h>

class MainProgramStarter {
public:
    static constexpr int kCloseTries = 50;
    static constexpr DWORD kCloseInterval = 200;
    static constexpr int kStartTries = 50;
    static constexpr DWORD kStartInterval = 100;
    // How long an ended program may take to go away before its window is looked for again.
    static constexpr DWORD kTerminateWait = 5000;
    static constexpr UINT kTerminateExitCode = 2;

    static void restart();
    // The main window as a search by its class finds it now; null when there is none.
    static HWND findMainWindow();

private:
    // Searches every interval, at most tries times, until the main window exists (or is gone).
    static void waitForMainWindow(bool present, int tries, DWORD interval);
    static void terminateOwner(HWND mainWindow);
    // The old main program stays: the host hears the key marker, or, without its window, ends.
    static void reportStuck();
    static void startMainProgram();
};

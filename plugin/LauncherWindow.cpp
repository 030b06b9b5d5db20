/*
 * Turns messages to the launcher window into actions on the main program. The main window is
 * searched for again on each use, because a restart replaces it.
 */
#include "plugin/LauncherWindow.h"

#include "framework/host/HostMessages.h"
#include "plugin/MainProgramStarter.h"

LRESULT CALLBACK LauncherWindow::windowProc(HWND, UINT message, WPARAM, LPARAM)
{
    switch (message) {
    case kMessageStart:
        // Blocks this window's thread until the restart is over, so later messages wait.
        MainProgramStarter::restart();
        break;
    case kMessageFocus:
        if (HWND mainWindow = MainProgramStarter::findMainWindow()) SetForegroundWindow(mainWindow);
        relay(message);
        break;
    case kMessageIgnored:
    case WM_KILLFOCUS:
        break;
    default:
        relay(message);
        break;
    }
    return 0;
}

void LauncherWindow::relay(UINT message)
{
    if (HWND mainWindow = MainProgramStarter::findMainWindow()) PostMessageW(mainWindow, message, 0, 0);
}

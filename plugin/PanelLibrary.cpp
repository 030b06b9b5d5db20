/*
 * Carries the plug-in from load to unload. attach stores the module handle that the window class
 * and window are made with, so it comes before createPanel. createPanel hooks up
 * LauncherWindow::windowProc, destroyPanel undoes that, and detach runs destroyPanel before it
 * lets go of the rest.
 */
#include "plugin/PanelLibrary.h"

#include "framework/base/InstallFolder.h"
#include "plugin/LauncherWindow.h"
#include "plugin/PanelNames.h"

HANDLE PanelLibrary::s_mutex = nullptr;
HWND PanelLibrary::s_launcherWindow = nullptr;
HINSTANCE PanelLibrary::s_module = nullptr;

void PanelLibrary::attach(HINSTANCE module)
{
    s_module = module;
    s_mutex = CreateMutexW(nullptr, FALSE, kPanelMutexName);
    // A class still registered under this name would make the registration in createPanel fail.
    UnregisterClassW(kLauncherClassName, s_module);
}

void PanelLibrary::detach()
{
    // A launcher window left behind would call into code that is about to be unmapped.
    destroyPanel();
    if (s_mutex != nullptr) CloseHandle(s_mutex);
    s_mutex = nullptr;
    s_module = nullptr;
    InstallFolder::destroy();
}

HWND PanelLibrary::createPanel(const PanelInfo* info)
{
    WNDCLASSW windowClass {};
    windowClass.lpfnWndProc = &LauncherWindow::windowProc;
    windowClass.hInstance = s_module;
    windowClass.lpszClassName = kLauncherClassName;
    // A second call without destroyPanel in between fails here and keeps the first window; the
    // install folder is still updated.
    if (RegisterClassW(&windowClass) != 0)
        s_launcherWindow
            = CreateWindowExW(0, kLauncherClassName, nullptr, 0, 0, 0, 0, 0, nullptr, nullptr, s_module, nullptr);
    setInstallFolder(info);
    return s_launcherWindow;
}

void PanelLibrary::destroyPanel()
{
    if (s_launcherWindow != nullptr) DestroyWindow(s_launcherWindow);
    s_launcherWindow = nullptr;
    // A class can be unregistered only when no window of it is left, so the window goes first.
    UnregisterClassW(kLauncherClassName, s_module);
}

void PanelLibrary::setInstallFolder(const PanelInfo* info)
{
    // Without a record the folder becomes empty.
    InstallFolder::instance()->setFolder(info != nullptr ? folderOfPath(panelInfoPath(*info)) : std::wstring());
}

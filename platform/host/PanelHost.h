// The stand-in of the handset maker's panel host: loads the panel plug-in of the device, owns the "PANELKEEPER"
// window, starts the panel and passes the commands of its standard input on to the plug-in's launcher window.
#pragma once

#include "framework/host/PanelInfo.h"

#include <platform/kernel.h>
#include <platform/window.h>

class PanelHost {
public:
    static constexpr const wchar_t* kPluginPath = L"\\Program Files\\Velmora\\KivoPanel.dll";
    static constexpr WORD kCreateOrdinal = 240;
    static constexpr WORD kDestroyOrdinal = 242;
    // How long the host waits, after the panel was destroyed, for the main program to end.
    static constexpr DWORD kMainProgramEndWait = 10000;

    PanelHost();
    ~PanelHost();
    PanelHost(const PanelHost&) = delete;
    PanelHost& operator=(const PanelHost&) = delete;

    // Runs until "quit"; the process exit code: 0, or 1 when the panel could not be started.
    int run();

private:
    using CreateEntry = HWND (*)(const PanelInfo* info);
    using DestroyEntry = HRESULT (*)();

    static LRESULT CALLBACK keeperProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    bool createKeeperWindow();
    bool loadPlugin();
    bool createPanel();
    void handleCommand(UINT panelMessage);
    // Stops the panel: tells the main program to stop, destroys the panel and unloads the plug-in, then waits
    // for the main program to end and says how it ended.
    void quit();
    void unloadPlugin();
    static void reportKeyMarker(UINT message, WPARAM wParam, LPARAM lParam);

    static PanelHost* s_host;

    HINSTANCE m_instance = nullptr;
    HWND m_keeperWindow = nullptr;
    HMODULE m_plugin = nullptr;
    DestroyEntry m_destroyPanel = nullptr;
    HWND m_launcherWindow = nullptr;
    PanelInfo m_panelInfo {};
};

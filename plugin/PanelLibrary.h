// The state of one load of the plug-in: the mutex that tells the main program the plug-in is loaded, the
// launcher window and the module instance. Everything runs on the panel host's threads.
#pragma once

#include "framework/host/PanelInfo.h"

#include <platform/kernel.h>
#include <platform/window.h>

class PanelLibrary {
public:
    static constexpr const wchar_t* kLauncherClassName = L"launcherWindow";

    static void attach(HINSTANCE module);
    static void detach();

    // Registers the launcher class and creates the invisible launcher window, and takes the install folder from
    // the record's path. The launcher window, or the one kept from before when the class could not be registered.
    static HWND createPanel(const PanelInfo* info);
    // Destroys the launcher window and unregisters its class, so that a later createPanel starts afresh.
    static void destroyPanel();

private:
    static void setInstallFolder(const PanelInfo* info);

    static HANDLE s_mutex;
    static HWND s_launcherWindow;
    static HINSTANCE s_module;
};

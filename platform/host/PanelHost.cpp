/*
 * Loads the panel plug-in, has it make its launcher window and passes commands on to it until told
 * to quit. run() makes the keeper window, the plug-in and the panel in that order, then starts the
 * command reader and the message loop. Commands reach keeperProc() as messages, and it finds the
 * object through s_host, so only one host may exist at a time. quit() takes the panel down and
 * ends the loop; the destructor clears up what an early failure left behind.
 */
#include "host/PanelHost.h"

#include "framework/host/HostMessages.h"
#include "framework/host/KeyMarker.h"
#include "host/CommandReader.h"
#include "platform/device.h"
#include "platform/utf.h"
#include "plugin/PanelNames.h"

#include <cstdio>

namespace {

void say(const char* line)
{
    std::printf("%s\n", line);
    // Output to a pipe is held back in blocks; flushing lets a program reading it see each line at
    // once.
    std::fflush(stdout);
}

void complain(const std::string& text)
{
    std::fprintf(stderr, "panel-host: %s\n", text.c_str());
}

std::string utf8(const wchar_t* text)
{
    return velmora::platform::toUtf8(text);
}

// The owner of the main window, opened before the panel is stopped so that its end can be waited for.
HANDLE openMainProgram()
{
    HWND mainWindow = FindWindowW(kMainWindowClassName, nullptr);
    DWORD processId = 0;
    // With no main window, or no process found for it, the null handle tells
    // reportMainProgramEnd() to print nothing.
    if (mainWindow == nullptr || GetWindowThreadProcessId(mainWindow, &processId) == 0 || processId == 0)
        return nullptr;
    return OpenProcess(SYNCHRONIZE, FALSE, processId);
}

// Takes over the handle and closes it after reporting. The exit code is asked for only once the
// wait has seen the process end, since a running process would give STILL_ACTIVE.
void reportMainProgramEnd(HANDLE process)
{
    if (process == nullptr) return;
    DWORD exitCode = STILL_ACTIVE;
    if (WaitForSingleObject(process, PanelHost::kMainProgramEndWait) != WAIT_OBJECT_0) {
        say("main program still running");
    } else if (GetExitCodeProcess(process, &exitCode)) {
        std::printf("main program ended with exit code %u\n", static_cast<unsigned>(exitCode));
        std::fflush(stdout);
    } else {
        say("main program ended");
    }
    CloseHandle(process);
}

} // namespace

PanelHost* PanelHost::s_host = nullptr;

PanelHost::PanelHost()
    : m_instance(GetModuleHandleW(nullptr))
{
    s_host = this;
}

PanelHost::~PanelHost()
{
    // The plug-in goes first, while the keeper window still exists. The class comes after the
    // window, because a class cannot be unregistered while a window of it is left.
    unloadPlugin();
    if (m_keeperWindow != nullptr) DestroyWindow(m_keeperWindow);
    UnregisterClassW(kPanelKeeperClassName, m_instance);
    s_host = nullptr;
}

int PanelHost::run()
{
    if (!velmora::platform::deviceRoot()) {
        complain("no device: set VELMORA_DEVICE to a device folder (made with \"velmora-device init DIR\")");
        return 1;
    }
    // The order matters: createPanel() looks up its entry in the library that loadPlugin() opened.
    // Each step prints its own error, and the destructor undoes those that succeeded.
    if (!createKeeperWindow() || !loadPlugin() || !createPanel()) return 1;
    // Made only after the panel, so that no command is handled before there is a launcher window.
    // On leaving run() its destructor waits for the reading thread.
    CommandReader reader(m_keeperWindow);
    // The first start takes the same way through the loop as a typed "start".
    PostMessageW(m_keeperWindow, CommandReader::kCommandMessage, kMessageStart, 0);
    MSG message {};
    // GetMessageW gives 0 for WM_QUIT and -1 for an error; both end the loop.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}

bool PanelHost::createKeeperWindow()
{
    WNDCLASSW windowClass {};
    windowClass.lpfnWndProc = &PanelHost::keeperProc;
    windowClass.hInstance = m_instance;
    windowClass.lpszClassName = kPanelKeeperClassName;
    if (RegisterClassW(&windowClass) != 0)
        m_keeperWindow
            = CreateWindowExW(0, kPanelKeeperClassName, nullptr, 0, 0, 0, 0, 0, nullptr, nullptr, m_instance, nullptr);
    if (m_keeperWindow != nullptr) return true;
    complain("cannot create the PANELKEEPER window (error " + std::to_string(GetLastError()) + ")");
    return false;
}

bool PanelHost::loadPlugin()
{
    m_plugin = LoadLibraryW(kPluginPath);
    if (m_plugin == nullptr) {
        complain("cannot load the plug-in " + utf8(kPluginPath) + " of the device "
            + velmora::platform::deviceRoot()->string() + " (error " + std::to_string(GetLastError()) + ")");
        return false;
    }
    // Looked up before the panel is made, so that no panel is created without the means to destroy
    // it.
    m_destroyPanel = reinterpret_cast<DestroyEntry>(GetProcAddressW(m_plugin, MAKEINTRESOURCEW(kDestroyOrdinal)));
    if (m_destroyPanel != nullptr) return true;
    complain("the plug-in " + utf8(kPluginPath) + " has no entry 242");
    return false;
}

bool PanelHost::createPanel()
{
    auto createEntry = reinterpret_cast<CreateEntry>(GetProcAddressW(m_plugin, MAKEINTRESOURCEW(kCreateOrdinal)));
    if (createEntry == nullptr) {
        complain("the plug-in " + utf8(kPluginPath) + " has no entry 240");
        return false;
    }
    // The info is held by the host and not in a local variable, so the address given to the
    // plug-in stays valid after this method returns.
    setPanelInfoPath(m_panelInfo, kPluginPath);
    m_launcherWindow = createEntry(&m_panelInfo);
    if (m_launcherWindow != nullptr) return true;
    complain("the plug-in made no panel window");
    return false;
}

LRESULT CALLBACK PanelHost::keeperProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // s_host is null outside the life of a host; a command arriving then goes to the default
    // procedure.
    if (message == CommandReader::kCommandMessage && s_host != nullptr) {
        s_host->handleCommand(static_cast<UINT>(wParam));
        return 0;
    }
    if (message == WM_KEYDOWN || message == WM_KEYUP) reportKeyMarker(message, wParam, lParam);
    return DefWindowProcW(window, message, wParam, lParam);
}

void PanelHost::handleCommand(UINT panelMessage)
{
    if (panelMessage == kMessageStop) {
        quit();
        return;
    }
    // The launcher window belongs to this thread: the plug-in's procedure runs here, as the plug-in expects.
    SendMessageW(m_launcherWindow, panelMessage, 0, 0);
}

// Runs inside the message loop, called through keeperProc(). SendMessageW returns only when the
// launcher window has dealt with the stop, so the library is not freed in the middle of that work.
// The end of the main program is awaited after the unloading, and PostQuitMessage then makes
// GetMessageW in run() return 0.
void PanelHost::quit()
{
    HANDLE mainProgram = openMainProgram();
    SendMessageW(m_launcherWindow, kMessageStop, 0, 0);
    unloadPlugin();
    reportMainProgramEnd(mainProgram);
    PostQuitMessage(0);
}

// Called by quit() and again by the destructor; the null m_plugin makes the second call do
// nothing.
void PanelHost::unloadPlugin()
{
    if (m_plugin == nullptr) return;
    // The destroy entry is code inside the library and has to run before FreeLibrary. It is
    // skipped when the panel was never made.
    if (m_launcherWindow != nullptr && m_destroyPanel != nullptr) m_destroyPanel();
    m_launcherWindow = nullptr;
    FreeLibrary(m_plugin);
    m_plugin = nullptr;
}

// Both the key and the value must match; other keys sent to the keeper window print nothing.
void PanelHost::reportKeyMarker(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The plug-in posts the marker as a key-down and key-up pair; one line stands for the pair.
    if (message == WM_KEYUP && wParam == kKeyMarkerVirtualKey && lParam == kKeyMarkerValue) say("key-marker");
}

// The entry of the main program. It runs only once at a time and only while the panel plug-in is loaded; it makes
// the main window, the event window and the application, starts the UI thread and runs the main thread's message
// loop, then takes the process down in a fixed order.
#include "framework/base/PrivateHeap.h"
#include "framework/host/HostMessages.h"
#include "framework/host/MainWindowHost.h"
#include "framework/host/PanelInfo.h"
#include "framework/host/UISystem.h"
#include "music/playback/MediaEngine.h"
#include "music/playback/ZanEventWindow.h"
#include "plugin/PanelNames.h"

#include <cstdio>
#include <platform/kernel.h>
#include <platform/utf.h>
#include <platform/window.h>
#include <string>

namespace {

constexpr const wchar_t* kSingleInstanceMutexName = L"DUVERARAZUDIVEVIZIRADAVIVEDAVOR";
// Registered with the main window's procedure; no window of it is made.
constexpr const wchar_t* kSecondClassName = L"KIVOPANELSTANDALONE";
// Only the folder of the record's path is used; the name gives it the shape of the plug-in's own path.
constexpr const wchar_t* kRecordFileName = L"Velmora.dll";

// What the platform says when a named object exists already, or exists and is not ours to open.
bool namedObjectExists(DWORD error)
{
    return error == ERROR_ALREADY_EXISTS || error == ERROR_ACCESS_DENIED;
}

// The single-instance mutex; null when it cannot be made, or when another main program runs, which is then
// brought to the front.
HANDLE claimSingleInstance()
{
    SetLastError(ERROR_SUCCESS);
    HANDLE mutex = CreateMutexW(nullptr, FALSE, kSingleInstanceMutexName);
    if (mutex == nullptr) return nullptr;
    if (!namedObjectExists(GetLastError())) return mutex;
    if (HWND running = FindWindowW(kMainWindowClassName, nullptr)) SetForegroundWindow(running);
    CloseHandle(mutex);
    return nullptr;
}

// Whether the plug-in holds its mutex; the mutex is only looked at, never kept.
bool pluginLoaded()
{
    SetLastError(ERROR_SUCCESS);
    HANDLE mutex = CreateMutexW(nullptr, FALSE, kPanelMutexName);
    if (mutex == nullptr) return false;
    DWORD error = GetLastError();
    CloseHandle(mutex);
    return namedObjectExists(error);
}

// The record's path: the program's folder followed by the record's file name. False when the program's path
// was cut or the result does not fit the record: a cut folder would name the wrong place.
bool fillPanelInfo(PanelInfo& info)
{
    wchar_t programPath[MAX_PATH] = {};
    DWORD length = GetModuleFileNameW(nullptr, programPath, MAX_PATH);
    if (length >= MAX_PATH) return false;
    std::wstring path(programPath, length);
    // A path without a backslash is kept whole: the record still gets a path, and the install folder is empty.
    size_t lastBackslash = path.rfind(L'\\');
    if (lastBackslash != std::wstring::npos) path.resize(lastBackslash + 1);
    path += kRecordFileName;
    if (velmora::platform::toUtf16Le(path).size() / 2 >= MAX_PATH) return false;
    setPanelInfoPath(info, path);
    return true;
}

bool endsMessageLoop(UINT message)
{
    return message == WM_QUIT || message == WM_DESTROY || message == WM_CLOSE || message == kMessageStop;
}

// Each message that ends the loop has been dispatched already, so the window's stop handshake has waited for the
// UI thread by then. The first parameter of the last message retrieved.
WPARAM runMessageLoop()
{
    MSG message {};
    while (!endsMessageLoop(message.message)) {
        if (GetMessageW(&message, nullptr, 0, 0) == -1) {
            std::printf("Got another silly error #%d\n", static_cast<int>(GetLastError()));
            std::fflush(stdout);
            break;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return message.wParam;
}

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPWSTR commandLine, int showCommand)
{
    HANDLE singleInstance = claimSingleInstance();
    if (singleInstance == nullptr) return 0;
    if (!pluginLoaded()) {
        CloseHandle(singleInstance);
        return 0;
    }
    MainWindowHost* host = MainWindowHost::instance();
    if (FAILED(host->registerClasses(instance, kMainWindowClassName, kSecondClassName))) return 0;
    PanelInfo panelInfo {};
    if (!fillPanelInfo(panelInfo)) return 0;
    if (PrivateHeap::create() != 0) return 0;
    HWND mainWindow = host->createWindow(nullptr, &panelInfo, kMainWindowClassName);
    if (mainWindow == nullptr) return 0;
    // Without it the program runs on, without media events and storage-card notices.
    ZanEventWindow::getInstance()->create();
    // The UI system makes the media engine on its first request; the framework knows playback only through this.
    UISystem::setMediaEngineCreator({ &MediaEngine::create,
                                      [](MediaEngine* engine) { return engine->processEvents(); },
                                      [](MediaEngine* engine) { return engine->destroy(); } });
    // The application object (KivoApplication::getInstance) is set here once the screens exist; until then the
    // host runs the UI thread without one.
    host->setApplication(nullptr);
    PostMessageW(mainWindow, kMessageStart, 0, 0);

    WPARAM exitCode = runMessageLoop();

    host->stop();
    ZanEventWindow::destroyInstance();
    host->unregisterClasses();
    PrivateHeap::destroy();
    CloseHandle(singleInstance);
    return static_cast<int>(exitCode);
}

int main()
{
    // The program takes no options: its command line is always empty.
    wchar_t emptyCommandLine[] = L"";
    return WinMain(GetModuleHandleW(nullptr), nullptr, emptyCommandLine, SW_SHOW);
}

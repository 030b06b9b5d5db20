/*
 * Replaces a running main program with a new one, judging its presence only by whether a window of
 * its class is found. restart asks the old window to close, ends its owner if it stays, and starts
 * a program only after a search finds nothing. The waits sleep on the calling thread, and the
 * caller is told of no failure.
 */
#include "plugin/MainProgramStarter.h"

#include "framework/base/InstallFolder.h"
#include "framework/host/KeyMarker.h"
#include "plugin/PanelNames.h"

#include <platform/kernel.h>
#include <string>

namespace {

constexpr const wchar_t* kProgramName = L"\\Velmora Panel.exe";

// The start-up record the platform's process calls take: only its size is set.
struct StartupRecord {
    DWORD size = sizeof(StartupRecord);
    BYTE unused[64] = {};
};
// 4 bytes of size and 64 unused bytes, without padding, give 68.
static_assert(sizeof(StartupRecord) == 68);

} // namespace

void MainProgramStarter::restart()
{
    if (HWND oldWindow = findMainWindow()) {
        PostMessageW(oldWindow, WM_CLOSE, 0, 0);
        // At most 50 tries of 200 ms, so 10 s.
        waitForMainWindow(false, kCloseTries, kCloseInterval);
    }
    if (HWND stuckWindow = findMainWindow()) terminateOwner(stuckWindow);
    if (findMainWindow() != nullptr) {
        reportStuck();
        return;
    }
    startMainProgram();
    // At most 50 tries of 100 ms, so 5 s.
    waitForMainWindow(true, kStartTries, kStartInterval);
}

HWND MainProgramStarter::findMainWindow()
{
    return FindWindowW(kMainWindowClassName, nullptr);
}

void MainProgramStarter::waitForMainWindow(bool present, int tries, DWORD interval)
{
    // The sleep comes first, so even a state already reached costs one interval. Running out of
    // tries is not reported, which is why restart searches again.
    for (int attempt = 0; attempt < tries; ++attempt) {
        Sleep(interval);
        if ((findMainWindow() != nullptr) == present) return;
    }
}

void MainProgramStarter::terminateOwner(HWND mainWindow)
{
    DWORD processId = 0;
    GetWindowThreadProcessId(mainWindow, &processId);
    // A window whose owner is unknown, or this very process (the host), is never ended from here.
    if (processId == 0 || processId == GetCurrentProcessId()) return;
    HANDLE process = OpenProcess(PROCESS_ALL_ACCESS, FALSE, processId);
    if (process == nullptr) return;
    // TerminateProcess returns before the process is gone; the wait gives its window time to
    // vanish before restart looks again.
    if (TerminateProcess(process, kTerminateExitCode)) WaitForSingleObject(process, kTerminateWait);
    CloseHandle(process);
}

void MainProgramStarter::reportStuck()
{
    HWND keeper = FindWindowW(kPanelKeeperClassName, nullptr);
    if (keeper == nullptr) {
        TerminateProcess(GetCurrentProcess(), static_cast<UINT>(-1));
        return;
    }
    PostMessageW(keeper, WM_KEYDOWN, kKeyMarkerVirtualKey, kKeyMarkerValue);
    PostMessageW(keeper, WM_KEYUP, kKeyMarkerVirtualKey, kKeyMarkerValue);
}

void MainProgramStarter::startMainProgram()
{
    // The folder is the one PanelLibrary::createPanel stored, and the program name brings its own
    // backslash.
    std::wstring path = InstallFolder::instance()->getFolder() + kProgramName;
    StartupRecord startup;
    PROCESS_INFORMATION started {};
    if (!CreateProcessW(path.c_str(), nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started))
        return;
    // Closing these handles does not end the new program.
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
}

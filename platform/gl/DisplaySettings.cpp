/*
 * Handles one kind of display change, a turn between landscape and portrait, and answers other
 * requests with a matching error code. The request is checked first, and a test request ends
 * there. A real turn swaps the stored screen size, then informs the presenting side, and last
 * posts messages to the windows.
 */
#include "platform/displaysettings.h"

#include "present/MainWindow.h"
#include "present/PresentationClient.h"

namespace {

using velmora::platform::PresentationClient;
using velmora::platform::PresentRequest;
using velmora::platform::PresentRequestKind;

constexpr UINT s_relayoutMessage = 8030;
constexpr std::chrono::milliseconds s_screenAnswerWait { 2000 };
constexpr DWORD s_knownFlags = CDS_UPDATEREGISTRY | CDS_TEST | CDS_RESET;

bool isOrientation(DWORD orientation)
{
    return orientation == DMDO_0 || orientation == DMDO_90 || orientation == DMDO_180 || orientation == DMDO_270;
}

// The main program's screen (this process's or another's) takes the new size before the windows hear of it.
void tellScreen()
{
    std::string problem;
    std::optional<PresentationClient> client = PresentationClient::connect(&problem);
    // Not being able to connect is no failure of the turn: the new size is already stored.
    if (!client) return;
    PresentRequest request;
    request.kind = PresentRequestKind::ScreenChanged;
    client->ask(request, s_screenAnswerWait);
}

LONG turnScreen(bool landscape)
{
    SIZE size = velmora::platform::screenSize();
    // A square screen, or one already lying the right way, is left alone. Otherwise the sides
    // swap: 1280 by 720 asked for portrait becomes 720 by 1280.
    if ((size.cx > size.cy) == landscape || size.cx == size.cy) return DISP_CHANGE_SUCCESSFUL;
    if (!velmora::platform::setScreenSize(SIZE { size.cy, size.cx })) return DISP_CHANGE_FAILED;
    tellScreen();
    // Posted rather than sent, so the caller does not wait for other windows to handle it.
    PostMessageW(HWND_BROADCAST, WM_SETTINGCHANGE, 0, 0);
    if (HWND main = FindWindowW(velmora::platform::MainWindow::s_className, nullptr))
        PostMessageW(main, s_relayoutMessage, 0, 0);
    return DISP_CHANGE_SUCCESSFUL;
}

} // namespace

LONG ChangeDisplaySettingsExW(LPCWSTR deviceName, LPDEVMODEW mode, HWND, DWORD flags, LPVOID)
{
    if (mode == nullptr) return DISP_CHANGE_SUCCESSFUL;
    // The size is checked before the later fields of the structure are read.
    if (deviceName != nullptr || mode->dmSize < sizeof(DEVMODEW)) return DISP_CHANGE_BADPARAM;
    if (flags & ~s_knownFlags) return DISP_CHANGE_BADFLAGS;
    if (mode->dmFields != DM_DISPLAYORIENTATION || !isOrientation(mode->dmDisplayOrientation))
        return DISP_CHANGE_BADMODE;
    if (flags & CDS_TEST) return DISP_CHANGE_SUCCESSFUL;
    // 90 and 270 count as landscape, 0 and 180 as portrait, so going from 90 to 270 changes
    // nothing.
    return turnScreen(mode->dmDisplayOrientation == DMDO_90 || mode->dmDisplayOrientation == DMDO_270);
}

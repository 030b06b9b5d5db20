// velmora-device rotate: turn the device between portrait and landscape, as turning the phone does: the screen's
// width and height swap for every process of the device, the top-level windows hear WM_SETTINGCHANGE, and the main
// window gets the re-layout request 8030 (as the panel host relays it).
#include "device/DeviceCommand.h"
#include "platform/kernel.h"
#include "platform/window.h"
#include "present/MainWindow.h"
#include "present/PresentationClient.h"

#include <cstdio>
#include <string>

namespace velmora::device {

namespace {

using velmora::platform::PresentationClient;
using velmora::platform::PresentRequest;
using velmora::platform::PresentRequestKind;

constexpr const char* Usage = "  rotate portrait|landscape\n"
                              "                           turn the device screen (swap its width and height)\n";
constexpr UINT s_relayoutMessage = 8030;
constexpr std::chrono::milliseconds s_answerWait { 2000 };

void printScreen(const char* verb)
{
    SIZE size = velmora::platform::screenSize();
    std::printf("%s %s %ldx%ld\n", verb, size.cx > size.cy ? "landscape" : "portrait", static_cast<long>(size.cx),
        static_cast<long>(size.cy));
}

// The main program's screen, when one runs, takes the new size before the windows hear of it, so the X11 window
// has its new size once the command returns.
void tellScreen()
{
    std::string problem;
    std::optional<PresentationClient> client = PresentationClient::connect(&problem);
    if (!client) return;
    PresentRequest request;
    request.kind = PresentRequestKind::ScreenChanged;
    if (DWORD error = client->ask(request, s_answerWait); error != ERROR_SUCCESS)
        std::fprintf(stderr, "velmora-device: rotate: %s\n", PresentationClient::describe(error).c_str());
}

int run(const CommandContext& context)
{
    const std::vector<std::string>& args = context.args;
    if (args.size() != 1 || (args[0] != "portrait" && args[0] != "landscape"))
        return fail(std::string("usage:\n") + Usage);
    if (!requireDevice(context)) return 2;
    bool landscape = args[0] == "landscape";
    SIZE size = velmora::platform::screenSize();
    if ((size.cx > size.cy) == landscape || size.cx == size.cy) {
        printScreen("already");
        return 0;
    }
    if (!velmora::platform::setScreenSize(SIZE { size.cy, size.cx })) {
        std::fprintf(stderr, "velmora-device: rotate: cannot store the screen size (error %u)\n",
            static_cast<unsigned>(GetLastError()));
        return 1;
    }
    tellScreen();
    PostMessageW(HWND_BROADCAST, WM_SETTINGCHANGE, 0, 0);
    if (HWND main = FindWindowW(velmora::platform::MainWindow::s_className, nullptr))
        PostMessageW(main, s_relayoutMessage, 0, 0);
    printScreen("now");
    return 0;
}

const DeviceCommand command("rotate", Usage, run);

} // namespace

} // namespace velmora::device

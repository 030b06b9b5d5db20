// A program that shows the widgets at work as the main program would: it makes the main window of the main
// window class (so the device screen shows it), runs the UI thread with the demo's pages and ends when the window
// is closed or its standard input ends. With --gallery it starts on the gallery of components, with
// --gallery-lists on its sheet of lists and bars.
#include "DemoApplication.h"
#include "framework/host/HostMessages.h"
#include "framework/host/MainWindowHost.h"
#include "framework/host/PanelInfo.h"
#include "plugin/PanelNames.h"

#include <platform/kernel.h>
#include <platform/window.h>
#include <string_view>
#include <thread>
#include <unistd.h>

namespace {

constexpr const wchar_t* kSecondClassName = L"WIDGETSDEMOSECOND";
// Only its folder counts: the install folder, where the soft-key bar finds its resource library.
constexpr const wchar_t* kRecordPath = L"\\Program Files\\Velmora\\widgets-demo";

bool endsMessageLoop(UINT message)
{
    return message == WM_QUIT || message == WM_DESTROY || message == WM_CLOSE || message == kMessageStop;
}

void runMessageLoop()
{
    MSG message {};
    while (!endsMessageLoop(message.message)) {
        if (GetMessageW(&message, nullptr, 0, 0) == -1) break;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// The end of the standard input closes the window, as a test's end does.
void closeAtEndOfInput(HWND window)
{
    std::thread([window] {
        char buffer[256];
        while (read(STDIN_FILENO, buffer, sizeof buffer) > 0) { }
        PostMessageW(window, WM_CLOSE, 0, 0);
    }).detach();
}

} // namespace

int main(int argc, char** argv)
{
    std::string_view option = argc > 1 ? argv[1] : "";
    int firstPage = option == "--gallery" ? DemoApplication::kFirstGallery
        : option == "--gallery-lists"     ? DemoApplication::kFirstGalleryLists
                                          : DemoApplication::kFirstHome;
    MainWindowHost* host = MainWindowHost::instance();
    if (FAILED(host->registerClasses(GetModuleHandleW(nullptr), kMainWindowClassName, kSecondClassName))) return 1;
    PanelInfo panel {};
    setPanelInfoPath(panel, kRecordPath);
    HWND window = host->createWindow(nullptr, &panel, kMainWindowClassName);
    if (window == nullptr) return 1;
    DemoApplication application(firstPage);
    host->setApplication(&application);
    closeAtEndOfInput(window);
    PostMessageW(window, kMessageStart, 0, 0);
    runMessageLoop();
    host->stop();
    host->unregisterClasses();
    return 0;
}

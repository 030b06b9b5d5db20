// A stand-in main program for the presentation tests: a window of the main class at the main window region,
// optionally with a menu bar and a display that hands frames, printing every message of interest on a line of its
// own. It ends when its standard input closes.
//
// present-test-window [--menu DEVICE-PATH [--left TEXT] [--right TEXT] [--grey left|right]] [--frame RRGGBB]
//                     [--surface yes]
#include "platform/kernel.h"
#include "platform/menubar.h"
#include "platform/utf.h"
#include "platform/window.h"
#include "present/PresentationSurface.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using velmora::platform::FrameImage;
using velmora::platform::FramePixelFormat;
using velmora::platform::PresentationSurface;

namespace {

// Sent after the screen has changed: the window takes its region afresh and then reports it.
constexpr UINT s_relayout = 8030;
// Printed back with its number. Its line follows those of the messages handled before it, so a
// reader can tell where they end.
constexpr UINT s_mark = WM_APP + 1;

// What the command line asked for. An empty menu means no menu bar, and an empty left or right
// keeps the text the menu resource gives that button.
struct Options {
    std::wstring menu;
    std::wstring left;
    std::wstring right;
    std::string grey;
    bool handsFrames = false;
    bool reportsSurface = false;
    std::uint16_t frameColour = 0;
};

// Filled by parse() before the window exists and only read afterwards.
Options s_options;

void print(const char* format, ...) __attribute__((format(printf, 1, 2)));
void print(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    std::vprintf(format, arguments);
    va_end(arguments);
    std::printf("\n");
    // Output into a pipe is buffered in blocks; without the flush a reader waiting for a line
    // would not get it in time.
    std::fflush(stdout);
}

// Leaves 52 pixels free at the top and at the bottom: a screen of 240 x 320 gives (0, 52, 240,
// 268), which is 216 high. The screen size is read on each call, so a relayout sees the current
// one.
RECT mainRegion()
{
    int width = GetSystemMetrics(SM_CXSCREEN);
    int height = GetSystemMetrics(SM_CYSCREEN);
    return RECT { 0, 52, width, height - 52 };
}

void handFrame(HWND window)
{
    RECT client {};
    GetClientRect(window, &client);
    // One colour for the whole client area, whose right and bottom are its width and height
    // because it starts at 0. The pixels live only until this function returns.
    std::vector<std::uint16_t> pixels(
        static_cast<size_t>(client.right) * static_cast<size_t>(client.bottom), s_options.frameColour);
    FrameImage frame { FramePixelFormat::Rgb565, client.right, client.bottom, static_cast<size_t>(client.right) * 2,
        true, pixels.data() };
    PresentationSurface::submitFrame(window, frame);
}

// The default stands for WM_MOUSEMOVE, as procedure() passes just the four messages listed there.
// A further pointer message needs a case here too.
const char* pointerName(UINT message)
{
    switch (message) {
    case WM_LBUTTONDOWN:
        return "WM_LBUTTONDOWN";
    case WM_LBUTTONUP:
        return "WM_LBUTTONUP";
    case WM_LBUTTONDBLCLK:
        return "WM_LBUTTONDBLCLK";
    default:
        return "WM_MOUSEMOVE";
    }
}

LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
        print("%s %d %d", pointerName(message), GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return 0;
    case WM_KEYDOWN:
        print("WM_KEYDOWN %u", static_cast<unsigned>(wParam));
        return 0;
    case WM_KEYUP:
        print("WM_KEYUP %u", static_cast<unsigned>(wParam));
        return 0;
    case WM_CHAR:
        print("WM_CHAR %u", static_cast<unsigned>(wParam));
        return 0;
    case WM_COMMAND:
        print("WM_COMMAND %u", static_cast<unsigned>(wParam));
        return 0;
    case WM_SETTINGCHANGE:
        print("WM_SETTINGCHANGE %d %d", GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
        return 0;
    case s_relayout: {
        RECT region = mainRegion();
        // The move comes before the line is printed, so whoever reads RELAYOUT finds the window
        // already in its new place.
        MoveWindow(window, region.left, region.top, region.right - region.left, region.bottom - region.top, TRUE);
        print("RELAYOUT %d %d", GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
        return 0;
    }
    case s_mark:
        print("MARK %u", static_cast<unsigned>(wParam));
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        // BeginPaint marks the area as painted even when no frame is handed; without it WM_PAINT
        // would keep coming.
        BeginPaint(window, &paint);
        EndPaint(window, &paint);
        if (s_options.handsFrames && PresentationSurface::frameWanted(window)) handFrame(window);
        return 0;
    }
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

void setButton(HWND bar, UINT command, const std::wstring& text, bool grey)
{
    // pszText wants writable text. The copy lives long enough because SendMessageW returns only
    // after the message has been handled.
    std::wstring copy = text;
    TBBUTTONINFOW info {};
    info.cbSize = sizeof info;
    info.dwMask = TBIF_TEXT | TBIF_STATE;
    info.fsState = grey ? TBSTATE_INDETERMINATE : TBSTATE_ENABLED;
    info.pszText = copy.data();
    SendMessageW(bar, TB_SETBUTTONINFOW, command, reinterpret_cast<LPARAM>(&info));
}

bool createMenuBar(HWND window)
{
    // Loaded as data: only the resources are needed and no code of the library runs. It stays
    // loaded until the process ends.
    HMODULE library = LoadLibraryExW(s_options.menu.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    SHMENUBARINFO info {};
    info.cbSize = sizeof info;
    info.hwndParent = window;
    info.dwFlags = SHCMBF_HMENU | SHCMBF_HIDESIPBUTTON;
    info.nToolBarId = 101;
    info.hInstRes = reinterpret_cast<HINSTANCE>(library);
    if (library == nullptr || !SHCreateMenuBar(&info)) return false;
    // 40001 and 40002 are the commands of the two buttons and have to match the menu resource.
    // Greying happens together with setting the text, so --grey takes effect only for a side that
    // is given one.
    if (!s_options.left.empty()) setButton(info.hwndMB, 40001, s_options.left, s_options.grey == "left");
    if (!s_options.right.empty()) setButton(info.hwndMB, 40002, s_options.right, s_options.grey == "right");
    return true;
}

bool parse(int argc, char** argv)
{
    // Options come in pairs of name and value. A last name without a value is not looked at here
    // but makes argc even, which the return value rejects.
    for (int index = 1; index + 1 < argc; index += 2) {
        std::string option = argv[index];
        std::string value = argv[index + 1];
        if (option == "--menu")
            s_options.menu = velmora::platform::fromUtf8(value);
        else if (option == "--left")
            s_options.left = velmora::platform::fromUtf8(value);
        else if (option == "--right")
            s_options.right = velmora::platform::fromUtf8(value);
        else if (option == "--grey")
            s_options.grey = value;
        else if (option == "--surface")
            s_options.reportsSurface = value == "yes";
        else if (option == "--frame") {
            unsigned long rgb = std::strtoul(value.c_str(), nullptr, 16);
            s_options.handsFrames = true;
            // Packs 8-bit channels into 5, 6 and 5 bits by dropping the low ones: FF8000 gives red
            // 0x1F, green 0x20 and blue 0, together 0xFC00.
            s_options.frameColour = static_cast<std::uint16_t>(
                ((rgb >> 19) & 0x1F) << 11 | ((rgb >> 10) & 0x3F) << 5 | ((rgb >> 3) & 0x1F));
        } else {
            return false;
        }
    }
    return argc % 2 == 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (!parse(argc, argv)) {
        std::fprintf(stderr,
            "usage: present-test-window [--menu LIBRARY [--left TEXT] [--right TEXT] "
            "[--grey left|right]] [--frame RRGGBB] [--surface yes]\n");
        return 2;
    }
    WNDCLASSW windowClass {};
    windowClass.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_NOCLOSE;
    windowClass.lpfnWndProc = procedure;
    windowClass.lpszClassName = L"RvAutomotivePanelWindowStandalone";
    if (!RegisterClassW(&windowClass)) return 1;
    RECT region = mainRegion();
    HWND window = CreateWindowExW(WS_EX_NOPARENTNOTIFY, windowClass.lpszClassName, L"", WS_CLIPCHILDREN | WS_VISIBLE,
        region.left, region.top, region.right - region.left, region.bottom - region.top, nullptr, nullptr, nullptr,
        nullptr);
    if (window == nullptr) return 1;
    // Attached before the message loop starts, since handling WM_PAINT there asks the surface
    // whether it wants a frame.
    if (s_options.handsFrames) PresentationSurface::attach(window);
    if (!s_options.menu.empty() && !createMenuBar(window)) return 1;
    // Waits for the end of standard input, or an error on it, and ignores what is read. The window
    // belongs to the main thread, so this one only posts WM_CLOSE; the default handling destroys
    // the window, and WM_DESTROY then ends the loop. It is detached because a blocked read could
    // not be joined.
    std::thread([window] {
        char buffer[64];
        while (read(STDIN_FILENO, buffer, sizeof buffer) > 0) { }
        PostMessageW(window, WM_CLOSE, 0, 0);
    }).detach();
    // Printed once the window and the menu bar exist, so a test that waits for it can send input
    // right away. The SURFACE line comes after it.
    print("ready");
    if (s_options.reportsSurface) {
        std::optional<velmora::platform::NativeSurface> surface = PresentationSurface::nativeSurface(window);
        if (surface)
            print("SURFACE %s %lu", surface->displayName.c_str(), surface->window);
        else
            print("SURFACE none");
    }
    MSG message;
    // Stops at WM_QUIT (0) and also at an error (-1).
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        // Makes the WM_CHAR messages out of key presses; without it only WM_KEYDOWN and WM_KEYUP
        // would be printed for them.
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    if (s_options.handsFrames) PresentationSurface::detach(window);
    return 0;
}

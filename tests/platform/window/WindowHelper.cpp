// window-test-helper CLASS [TITLE]: a process with one top-level window of CLASS and a message loop. It prints
// "ready HANDLE THREAD" once the window is published, "posted MESSAGE WPARAM LPARAM" for every message it
// takes from its queue and "sent MESSAGE WPARAM LPARAM" for the activation and focus messages its window gets.
// WM_CLOSE ends it with exit code 0.
#include "platform/kernel.h"
#include "platform/utf.h"
#include "platform/window.h"

#include <cinttypes>
#include <cstdio>
#include <string>

namespace {

void print(const char* kind, const MSG& message)
{
    std::printf("%s %u %llu %lld\n", kind, message.message, static_cast<unsigned long long>(message.wParam),
        static_cast<long long>(message.lParam));
    std::fflush(stdout);
}

LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_ACTIVATE || message == WM_SETFOCUS || message == WM_KILLFOCUS)
        print("sent", MSG { window, message, wParam, lParam, 0, {} });
    if (message == WM_DESTROY) PostQuitMessage(0);
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: window-test-helper CLASS [TITLE]\n");
        return 2;
    }
    std::wstring className = velmora::platform::fromUtf8(argv[1]);
    std::wstring title = argc > 2 ? velmora::platform::fromUtf8(argv[2]) : L"";
    WNDCLASSW windowClass {};
    windowClass.lpfnWndProc = procedure;
    windowClass.lpszClassName = className.c_str();
    if (RegisterClassW(&windowClass) == 0) return 3;
    HWND window
        = CreateWindowExW(0, className.c_str(), title.c_str(), 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    if (window == nullptr) return 4;
    std::printf("ready %" PRIxPTR " %u\n", reinterpret_cast<uintptr_t>(window), GetCurrentThreadId());
    std::fflush(stdout);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        print("posted", message);
        DispatchMessageW(&message);
    }
    return static_cast<int>(message.wParam);
}

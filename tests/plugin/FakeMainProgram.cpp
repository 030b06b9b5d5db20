// fake-main-program: stands in for the main program in the plug-in's tests. It makes a window of the main
// window's class, ignores WM_CLOSE, and prints every message it takes from its queue; a WM_DESTROY ends it.
#include "platform/kernel.h"
#include "platform/window.h"

#include <cstdio>
#include <unistd.h>

namespace {

void say(const char* format, unsigned long long first = 0, long long second = 0, long long third = 0)
{
    char line[128];
    int length = std::snprintf(line, sizeof line, "fake-main %d ", static_cast<int>(getpid()));
    length += std::snprintf(line + length, sizeof line - length, format, first, second, third);
    line[length++] = '\n';
    // One write per line: the panel host and the tests share this output.
    (void)!write(STDOUT_FILENO, line, static_cast<size_t>(length));
}

LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CLOSE) return 0;
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

int main()
{
    WNDCLASSW windowClass {};
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"RvAutomotivePanelWindowStandalone";
    if (RegisterClassW(&windowClass) == 0) return 1;
    HWND window = CreateWindowExW(
        0, windowClass.lpszClassName, nullptr, 0, 0, 0, 10, 10, nullptr, nullptr, windowClass.hInstance, nullptr);
    if (window == nullptr) return 1;
    say("started");
    MSG message {};
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        say("message %llu %lld %lld", message.message, static_cast<long long>(message.wParam),
            static_cast<long long>(message.lParam));
        if (message.message == WM_DESTROY) return 0;
        DispatchMessageW(&message);
    }
    return 0;
}

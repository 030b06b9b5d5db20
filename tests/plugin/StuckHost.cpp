// plugin-stuck-host: a panel host whose own process holds a main window that will not close. It loads the
// plug-in, sends the start message and prints what reached its windows. "keeper" also makes the PANELKEEPER
// window; without it the plug-in is expected to end this process.
#include "framework/host/PanelInfo.h"
#include "platform/kernel.h"
#include "platform/window.h"

#include <cstdio>
#include <cstring>

namespace {

LRESULT CALLBACK ignoreClose(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CLOSE) return 0;
    return DefWindowProcW(window, message, wParam, lParam);
}

HWND makeWindow(const wchar_t* className)
{
    WNDCLASSW windowClass {};
    windowClass.lpfnWndProc = ignoreClose;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = className;
    RegisterClassW(&windowClass);
    return CreateWindowExW(0, className, nullptr, 0, 0, 0, 10, 10, nullptr, nullptr, windowClass.hInstance, nullptr);
}

} // namespace

int main(int argc, char** argv)
{
    HWND mainWindow = makeWindow(L"RvAutomotivePanelWindowStandalone");
    HWND keeper = argc > 1 && std::strcmp(argv[1], "keeper") == 0 ? makeWindow(L"PANELKEEPER") : nullptr;
    HMODULE plugin = LoadLibraryW(L"\\Program Files\\Velmora\\KivoPanel.dll");
    auto create = reinterpret_cast<HWND (*)(const PanelInfo*)>(GetProcAddressW(plugin, MAKEINTRESOURCEW(240)));
    if (mainWindow == nullptr || plugin == nullptr || create == nullptr) return 1;
    PanelInfo info {};
    setPanelInfoPath(info, L"\\Program Files\\Velmora\\KivoPanel.dll");
    HWND launcher = create(&info);
    SendMessageW(launcher, 6024, 0, 0);
    MSG message {};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        const char* to = message.hwnd == mainWindow ? "main" : message.hwnd == keeper ? "keeper" : "other";
        std::printf("%s %u %llu %lld\n", to, message.message, static_cast<unsigned long long>(message.wParam),
            static_cast<long long>(message.lParam));
        DispatchMessageW(&message);
    }
    std::fflush(stdout);
    return 0;
}

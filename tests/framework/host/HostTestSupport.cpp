/*
 * Fills a temporary device with the program folder and drives the calling thread's message queue,
 * with pumpUntil alternating between pumpWaiting and the caller's condition until that holds or
 * the time is up.
 */
#include "HostTestSupport.h"

#include <chrono>
#include <filesystem>
#include <fstream>

namespace velmora::test {

ProgramDevice::ProgramDevice(bool withResourceLibrary)
{
    std::filesystem::path folder = root() / "Program Files" / "Velmora";
    std::filesystem::create_directories(folder);
    if (withResourceLibrary)
        std::filesystem::copy_file(
            std::filesystem::path(VELMORA_TEST_BIN_DIR) / "UIResource.dll", folder / "UIResource.dll");
}

void ProgramDevice::writeResourceLibrary(const std::string& text) const
{
    write("Program Files/Velmora/UIResource.dll", text);
}

void pumpWaiting()
{
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

bool pumpUntil(const std::function<bool()>& done, int timeoutMilliseconds)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
    while (true) {
        pumpWaiting();
        if (done()) return true;
        // Tested after done(), so the condition gets at least one look even with a time-out of
        // zero.
        if (std::chrono::steady_clock::now() > deadline) return false;
        // Sleeps until a message arrives, but 10 ms at most, since done() may turn true through
        // another thread without a message coming in here.
        MsgWaitForMultipleObjectsEx(0, nullptr, 10, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
}

HWND createTestWindow(const wchar_t* className, WNDPROC procedure)
{
    WNDCLASSW windowClass {};
    windowClass.lpfnWndProc = procedure;
    windowClass.lpszClassName = className;
    RegisterClassW(&windowClass);
    return CreateWindowExW(0, className, L"", WS_VISIBLE, 0, 52, 480, 696, nullptr, nullptr, nullptr, nullptr);
}

} // namespace velmora::test

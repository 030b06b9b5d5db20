// A device with the program folder and its resource library, and a message pump for the test's own thread.
#pragma once

#include "support/TempDevice.h"

#include <functional>
#include <platform/window.h>
#include <string>

namespace velmora::test {

// The program folder as the main program names it.
inline const std::wstring kProgramFolder = L"\\Program Files\\Velmora\\";

class ProgramDevice : public TempDevice {
public:
    // Installs the build's "UIResource.dll" in the program folder unless told not to.
    explicit ProgramDevice(bool withResourceLibrary = true);

    // Writes a resource library of the given text in the program folder.
    void writeResourceLibrary(const std::string& text) const;
};

// Dispatches this thread's messages until done() holds; false when it still does not after the time-out.
bool pumpUntil(const std::function<bool()>& done, int timeoutMilliseconds = 10000);
// Dispatches what is waiting now.
void pumpWaiting();

// A top-level window of a class whose procedure is the given function (DefWindowProcW for what it leaves).
HWND createTestWindow(const wchar_t* className, WNDPROC procedure);

} // namespace velmora::test

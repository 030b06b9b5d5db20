// The device's main window: the top-level window of the main program's class. The process that has one shows
// the device screen.
#pragma once

#include "window/WindowSystem.h"

#include <optional>

namespace velmora::platform {

class MainWindow {
public:
    static constexpr const wchar_t* s_className = L"RvAutomotivePanelWindowStandalone";

    // The newest one of this process.
    static std::optional<WindowSnapshot> find();
    static bool isMainClass(const std::wstring& className);
};

} // namespace velmora::platform

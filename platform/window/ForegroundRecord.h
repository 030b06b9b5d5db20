// Which window is in the foreground: one for the whole device, kept in "<runtime folder>/windows/foreground";
// in memory for a process without a device.
#pragma once

#include "platform/window.h"

namespace velmora::platform {

class ForegroundRecord {
public:
    // As recorded; it may name a window that is gone.
    static HWND get();
    static void set(HWND window);
    // Clears the record when it names the window.
    static void forget(HWND window);
};

} // namespace velmora::platform

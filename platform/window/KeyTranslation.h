// The characters TranslateMessage makes of key presses. Any other typed character reaches a window as a WM_CHAR
// posted by the presentation itself.
#pragma once

#include "platform/window.h"

#include <optional>

namespace velmora::platform {

class VELMORA_PLATFORM_API KeyTranslation {
public:
    // Return 13, Backspace 8, Escape 27, Tab 9, Space, the digits of both rows, and the letters (capitals while
    // Shift is held).
    static std::optional<wchar_t> character(UINT virtualKey, bool shift);
    static bool isShift(UINT virtualKey)
    {
        return virtualKey == VK_SHIFT || virtualKey == VK_LSHIFT || virtualKey == VK_RSHIFT;
    }
};

} // namespace velmora::platform

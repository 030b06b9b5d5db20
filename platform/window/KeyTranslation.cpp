/*
 * Maps a virtual key and the Shift state to one character, or to nothing when no case matches; it
 * keeps no state, so the caller must track Shift.
 */
#include "window/KeyTranslation.h"

namespace velmora::platform {

std::optional<wchar_t> KeyTranslation::character(UINT virtualKey, bool shift)
{
    switch (virtualKey) {
    case VK_RETURN:
        return L'\r';
    case VK_BACK:
        return L'\b';
    case VK_ESCAPE:
        return L'\x1B';
    case VK_TAB:
        return L'\t';
    case VK_SPACE:
        return L' ';
    default:
        break;
    }
    if (virtualKey >= '0' && virtualKey <= '9') return static_cast<wchar_t>(virtualKey);
    if (virtualKey >= VK_NUMPAD0 && virtualKey <= VK_NUMPAD9)
        return static_cast<wchar_t>(L'0' + virtualKey - VK_NUMPAD0);
    // Letter keys use the capital's code: 67 without Shift gives 67 - 65 + 97 = 99, which is 'c'.
    if (virtualKey >= 'A' && virtualKey <= 'Z')
        return static_cast<wchar_t>(shift ? virtualKey : virtualKey - 'A' + 'a');
    return std::nullopt;
}

} // namespace velmora::platform

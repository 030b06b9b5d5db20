// The device's keys by name, the keys of the X11 keyboard, and which typed characters come from a key press
// (and so reach a window through TranslateMessage) rather than as a character of their own.
#pragma once

#include "platform/window.h"

#include <optional>
#include <string_view>
#include <vector>

namespace velmora::platform {

struct KeyStroke {
    enum class Kind { KeyDown, KeyUp, Character };
    Kind kind = Kind::KeyDown;
    UINT value = 0; // the virtual key, or the UTF-16 code unit of a character

    bool operator==(const KeyStroke&) const = default;
};

class VELMORA_PLATFORM_API KeyboardMapping {
public:
    // "RETURN", "VK_RETURN", "escape", "F1", "A", "7", and "left-soft"/"right-soft" for the soft keys (F1/F2).
    static std::optional<UINT> virtualKeyByName(std::string_view name);

    // What typing one character does on the device's keyboard: the key presses whose translation gives it (with
    // Shift for a capital), or the character itself (as UTF-16 code units) when no key makes it.
    static std::vector<KeyStroke> strokesFor(char32_t character);

    // The UTF-16 code units of a character; none for what is no character (a surrogate, beyond U+10FFFF).
    static std::vector<wchar_t> codeUnits(char32_t character);

    // The virtual key of an X11 key symbol (the unshifted one of the key), if the device has that key.
    static std::optional<UINT> virtualKeyOfKeysym(unsigned long keysym);
    // The character an X11 key symbol types, if any.
    static std::optional<char32_t> characterOfKeysym(unsigned long keysym);
};

} // namespace velmora::platform

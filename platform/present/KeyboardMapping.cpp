/*
 * Translates between the name of a key, its virtual key, its X11 key symbol and the character it
 * types. A name is put in upper case and freed of its prefix, then tried as a single letter or
 * digit, as a table entry and last as a numbered key. A character becomes key strokes where
 * KeyTranslation confirms that the key gives it, and otherwise goes out as UTF-16 code units. No
 * state is kept here, and input without a counterpart gives an empty optional or vector.
 */
#include "present/KeyboardMapping.h"

#include "window/KeyTranslation.h"

#include <X11/keysym.h>
#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <utility>

namespace velmora::platform {

namespace {

struct NamedKey {
    std::string_view name;
    UINT virtualKey;
};

// Names are in upper case because virtualKeyByName compares them with an upper-cased key. The
// array size has to follow the entries: a spare slot would hold an empty name with virtual key 0,
// and an empty lookup would match it.
constexpr std::array<NamedKey, 27> s_namedKeys { {
    { "RETURN", VK_RETURN },
    { "ENTER", VK_RETURN },
    { "ESCAPE", VK_ESCAPE },
    { "ESC", VK_ESCAPE },
    { "BACK", VK_BACK },
    { "BACKSPACE", VK_BACK },
    { "TAB", VK_TAB },
    { "SPACE", VK_SPACE },
    { "LEFT", VK_LEFT },
    { "UP", VK_UP },
    { "RIGHT", VK_RIGHT },
    { "DOWN", VK_DOWN },
    { "PRIOR", VK_PRIOR },
    { "PAGEUP", VK_PRIOR },
    { "NEXT", VK_NEXT },
    { "PAGEDOWN", VK_NEXT },
    { "HOME", VK_HOME },
    { "END", VK_END },
    { "DELETE", VK_DELETE },
    { "LWIN", VK_LWIN },
    { "SHIFT", VK_SHIFT },
    { "LSHIFT", VK_LSHIFT },
    { "RSHIFT", VK_RSHIFT },
    { "CONTROL", VK_CONTROL },
    { "MENU", VK_MENU },
    { "LEFT-SOFT", VK_F1 },
    { "RIGHT-SOFT", VK_F2 },
} };

std::string upper(std::string_view text)
{
    std::string result(text);
    // The lambda takes unsigned char because std::toupper is undefined for negative char values.
    std::transform(result.begin(), result.end(), result.begin(),
        [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return result;
}

// "F1" to "F24", "NUMPAD0" to "NUMPAD9".
std::optional<UINT> numberedKey(std::string_view name)
{
    // Takes one or two digits without a leading zero: "0" and "12" pass, "07" and "123" do not.
    // The length limit also keeps std::stoul from throwing.
    auto number = [](std::string_view digits) -> std::optional<UINT> {
        if (digits.empty() || digits.size() > 2 || !std::all_of(digits.begin(), digits.end(), ::isdigit)
            || (digits.front() == '0' && digits.size() > 1))
            return std::nullopt;
        return static_cast<UINT>(std::stoul(std::string(digits)));
    };
    if (name.size() > 1 && name.front() == 'F') {
        std::optional<UINT> value = number(name.substr(1));
        // "F10" gives VK_F1 + 9; "F0" and "F25" parse as numbers but fall outside the range.
        if (value && *value >= 1 && *value <= 24) return VK_F1 + *value - 1;
    }
    constexpr std::string_view numpad = "NUMPAD";
    if (name.starts_with(numpad)) {
        std::optional<UINT> value = number(name.substr(numpad.size()));
        if (value && *value <= 9) return VK_NUMPAD0 + *value;
    }
    return std::nullopt;
}

} // namespace

std::optional<UINT> KeyboardMapping::virtualKeyByName(std::string_view name)
{
    std::string key = upper(name);
    // Stripped after the upper-casing, so "vk_return" finds RETURN too.
    if (key.starts_with("VK_")) key.erase(0, 3);
    // The virtual key of a letter or digit is its upper-case ASCII code: "a" gives 0x41.
    if (key.size() == 1
        && (std::isupper(static_cast<unsigned char>(key[0])) || std::isdigit(static_cast<unsigned char>(key[0]))))
        return static_cast<UINT>(key[0]);
    auto named = std::find_if(
        s_namedKeys.begin(), s_namedKeys.end(), [&key](const NamedKey& entry) { return entry.name == key; });
    if (named != s_namedKeys.end()) return named->virtualKey;
    return numberedKey(key);
}

std::vector<KeyStroke> KeyboardMapping::strokesFor(char32_t character)
{
    using Kind = KeyStroke::Kind;
    // The keys whose translation can give the character, with or without Shift.
    std::optional<UINT> key;
    if (character >= U'a' && character <= U'z') key = static_cast<UINT>(character - U'a' + U'A');
    if ((character >= U'A' && character <= U'Z') || (character >= U'0' && character <= U'9'))
        key = static_cast<UINT>(character);
    if (character == U' ') key = VK_SPACE;
    if (character == U'\r' || character == U'\n') key = VK_RETURN;
    if (character == U'\b') key = VK_BACK;
    if (character == U'\t') key = VK_TAB;
    if (character == U'\x1B') key = VK_ESCAPE;
    // A line feed is compared as a carriage return, so both can come out as the Return key. The
    // cast may narrow the character, but the result is used only when key is set, which happens
    // for ASCII alone.
    wchar_t typed = character == U'\n' ? L'\r' : static_cast<wchar_t>(character);
    if (key) {
        // The plain key is tried before the shifted one, so Shift is pressed only when needed. If
        // 'A' needs it, the strokes are Shift down, A down, A up, Shift up.
        if (KeyTranslation::character(*key, false) == typed) return { { Kind::KeyDown, *key }, { Kind::KeyUp, *key } };
        if (KeyTranslation::character(*key, true) == typed)
            return { { Kind::KeyDown, VK_SHIFT }, { Kind::KeyDown, *key }, { Kind::KeyUp, *key },
                { Kind::KeyUp, VK_SHIFT } };
    }
    // Reached without a key, or when neither translation matches. The list stays empty for a value
    // that codeUnits refuses.
    std::vector<KeyStroke> strokes;
    for (wchar_t unit : codeUnits(character))
        strokes.push_back({ Kind::Character, static_cast<UINT>(unit) });
    return strokes;
}

std::vector<wchar_t> KeyboardMapping::codeUnits(char32_t character)
{
    if (character > 0x10FFFF || (character >= 0xD800 && character <= 0xDFFF)) return {};
    if (character < 0x10000) return { static_cast<wchar_t>(character) };
    // U+1F600 leaves the offset 0xF600: its upper bits 0x3D give 0xD83D, its low ten bits 0x200
    // give 0xDE00.
    char32_t offset = character - 0x10000;
    return { static_cast<wchar_t>(0xD800 + (offset >> 10)), static_cast<wchar_t>(0xDC00 + (offset & 0x3FF)) };
}

std::optional<UINT> KeyboardMapping::virtualKeyOfKeysym(unsigned long keysym)
{
    // Left and right modifiers share the general virtual key, and the keypad's Enter and arrows
    // share those of the main keys.
    static constexpr std::pair<unsigned long, UINT> s_keys[] = {
        { XK_Return, VK_RETURN },
        { XK_KP_Enter, VK_RETURN },
        { XK_Escape, VK_ESCAPE },
        { XK_BackSpace, VK_BACK },
        { XK_Tab, VK_TAB },
        { XK_space, VK_SPACE },
        { XK_Left, VK_LEFT },
        { XK_Up, VK_UP },
        { XK_Right, VK_RIGHT },
        { XK_Down, VK_DOWN },
        { XK_KP_Left, VK_LEFT },
        { XK_KP_Up, VK_UP },
        { XK_KP_Right, VK_RIGHT },
        { XK_KP_Down, VK_DOWN },
        { XK_Prior, VK_PRIOR },
        { XK_Next, VK_NEXT },
        { XK_Home, VK_HOME },
        { XK_End, VK_END },
        { XK_Delete, VK_DELETE },
        { XK_KP_Delete, VK_DELETE },
        { XK_Super_L, VK_LWIN },
        { XK_Shift_L, VK_SHIFT },
        { XK_Shift_R, VK_SHIFT },
        { XK_Control_L, VK_CONTROL },
        { XK_Control_R, VK_CONTROL },
        { XK_Alt_L, VK_MENU },
        { XK_Alt_R, VK_MENU },
    };
    for (const auto& [symbol, virtualKey] : s_keys) {
        if (symbol == keysym) return virtualKey;
    }
    if (keysym >= XK_F1 && keysym <= XK_F24) return static_cast<UINT>(VK_F1 + (keysym - XK_F1));
    if (keysym >= XK_KP_0 && keysym <= XK_KP_9) return static_cast<UINT>(VK_NUMPAD0 + (keysym - XK_KP_0));
    if (keysym >= XK_0 && keysym <= XK_9) return static_cast<UINT>(keysym);
    // Both cases of a letter name the same key: XK_q and XK_Q give 'Q'.
    if (keysym >= XK_a && keysym <= XK_z) return static_cast<UINT>(keysym - XK_a + 'A');
    if (keysym >= XK_A && keysym <= XK_Z) return static_cast<UINT>(keysym);
    return std::nullopt;
}

std::optional<char32_t> KeyboardMapping::characterOfKeysym(unsigned long keysym)
{
    // Latin-1 symbols are their own code points; the others carry the code point below 0x01000000.
    if ((keysym >= 0x20 && keysym <= 0x7E) || (keysym >= 0xA0 && keysym <= 0xFF)) return static_cast<char32_t>(keysym);
    // 0x010020AC gives U+20AC, the euro sign.
    if ((keysym & 0xFF000000ul) == 0x01000000ul) return static_cast<char32_t>(keysym & 0x00FFFFFFul);
    // The symbols of these keys lie outside the ranges above, so their control characters are
    // given by hand.
    if (keysym == XK_Return || keysym == XK_KP_Enter) return U'\r';
    if (keysym == XK_BackSpace) return U'\b';
    if (keysym == XK_Tab) return U'\t';
    if (keysym == XK_Escape) return U'\x1B';
    if (keysym >= XK_KP_0 && keysym <= XK_KP_9) return static_cast<char32_t>(U'0' + (keysym - XK_KP_0));
    return std::nullopt;
}

} // namespace velmora::platform

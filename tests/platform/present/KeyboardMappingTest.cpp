// Key names of the device tool and what typing a character presses.
#include "present/KeyboardMapping.h"

#include <gtest/gtest.h>

namespace velmora::platform {
namespace {

// Letter case does not matter and the VK_ prefix may be left out. The names without a key are near
// misses: F0 and F25 lie just outside F1 to F24, F01 has a leading zero, and "VK_" is a prefix
// with nothing behind it.
TEST(KeyboardMapping, NamesTheDeviceKeys)
{
    const std::pair<const char*, std::optional<UINT>> names[] = {
        { "RETURN", VK_RETURN },
        { "vk_return", VK_RETURN },
        { "Enter", VK_RETURN },
        { "left-soft", VK_F1 },
        { "RIGHT-SOFT", VK_F2 },
        { "F10", VK_F10 },
        { "f24", VK_F24 },
        { "NUMPAD9", VK_NUMPAD0 + 9 },
        { "LWIN", VK_LWIN },
        { "q", 'Q' },
        { "7", '7' },
        { "F0", std::nullopt },
        { "F25", std::nullopt },
        { "F01", std::nullopt },
        { "", std::nullopt },
        { "VK_", std::nullopt },
        { "NUMPAD10", std::nullopt },
    };
    for (const auto& [name, key] : names)
        EXPECT_EQ(KeyboardMapping::virtualKeyByName(name), key) << name;
}

// Letters and the line break become a press and a release, while '#' is sent as a character
// without a key. A lone surrogate (0xD800) and a value above the last code point, 0x10FFFF, give
// no strokes at all.
TEST(KeyboardMapping, TypesWithKeysWhereTranslationGivesTheCharacter)
{
    using Kind = KeyStroke::Kind;
    EXPECT_EQ(
        KeyboardMapping::strokesFor(U'z'), (std::vector<KeyStroke> { { Kind::KeyDown, 'Z' }, { Kind::KeyUp, 'Z' } }));
    EXPECT_EQ(KeyboardMapping::strokesFor(U'\n'),
        (std::vector<KeyStroke> { { Kind::KeyDown, VK_RETURN }, { Kind::KeyUp, VK_RETURN } }));
    EXPECT_EQ(KeyboardMapping::strokesFor(U'#'), (std::vector<KeyStroke> { { Kind::Character, '#' } }));
    EXPECT_TRUE(KeyboardMapping::strokesFor(0xD800).empty());
    EXPECT_TRUE(KeyboardMapping::strokesFor(0x110000).empty());
}

} // namespace
} // namespace velmora::platform

/*
 * Checks that formatClassic formats numbers by the rules of the "C" locale, whatever locale the
 * process has set, and takes narrow or wide text in either kind of format. Results longer than a
 * few thousand characters must arrive whole, and arguments that can't be converted give empty
 * text.
 */
#include "platform/text.h"

#include <clocale>
#include <cwchar>
#include <gtest/gtest.h>

using namespace velmora::platform;

namespace {

TEST(ClassicFormat, FormatsWithThePointAndNoGrouping)
{
    EXPECT_EQ(formatClassic(L"%.2f km", 12.5), L"12.50 km");
    EXPECT_EQ(formatClassic("%.7f", -52.5200066), "-52.5200066");
    // The ' flag asks printf for thousands grouping, which the "C" locale does not define.
    EXPECT_EQ(formatClassic("%'d", 1234567), "1234567");
    EXPECT_EQ(formatClassic(L"%02u:%02u:%02u", 1u, 2u, 5u), L"01:02:05");
}

TEST(ClassicFormat, CarriesTextOfEitherWidth)
{
    // The final e is written as \145 because a hex escape would swallow a following e as another
    // digit.
    EXPECT_EQ(formatClassic(L"<%s>", "Gr\xc3\xbc\xc3\x9f\145"), L"<Gr\u00fc\u00dfe>");
    EXPECT_EQ(formatClassic("<%ls>", L"Gr\u00fc\u00dfe"), "<Gr\xc3\xbc\xc3\x9f\145>");
    std::wstring wide(5000, L'x');
    EXPECT_EQ(formatClassic(L"%ls!", wide.c_str()).size(), 5001u);
    EXPECT_EQ(formatClassic("%s.", std::string(3000, 'y').c_str()).size(), 3001u);
}

TEST(ClassicFormat, BadArgumentGivesEmptyText)
{
    const wchar_t unpaired[] = { static_cast<wchar_t>(0xD800), 0 };
    EXPECT_EQ(formatClassic("%ls", unpaired), "");
    EXPECT_EQ(formatClassic(static_cast<const wchar_t*>(nullptr)), L"");
}

TEST(ClassicFormat, IgnoresAProcessLocaleWithACommaDecimal)
{
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    wchar_t processFormatted[32];
    std::swprintf(processFormatted, 32, L"%.1f", 1.5);
    ASSERT_STREQ(processFormatted, L"1,5"); // the locale really is in force
    EXPECT_EQ(formatClassic(L"%.1f", 1.5), L"1.5");
    EXPECT_EQ(formatClassic("%.3f", 1234.5), "1234.500");
    EXPECT_STREQ(std::localeconv()->decimal_point, ","); // and is back afterwards
    // The locale belongs to the whole process, so later tests would inherit the comma.
    std::setlocale(LC_ALL, "C");
}

} // namespace

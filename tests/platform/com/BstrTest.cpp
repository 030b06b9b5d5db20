/*
 * Checks the length-prefixed strings behind BSTR: allocation, length queries, reallocation and
 * release. Lengths come from the recorded count and not from a search for a terminator, so
 * embedded zeros survive. Each text allocated here is freed by the test that made it.
 */
#include "platform/comdispatch.h"

#include <gtest/gtest.h>
#include <string>

TEST(Bstr, LengthsCountEveryCharacterIncludingEmbeddedZeros)
{
    // The last character lies above U+FFFF, so it fits one element only where wchar_t is wider
    // than 16 bits.
    const wchar_t withZero[] = { L'a', L'\0', L'\u00e9', L'\U0001F697' };
    BSTR text = SysAllocStringLen(withZero, 4);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(SysStringLen(text), 4u);
    EXPECT_EQ(SysStringByteLen(text), 4u * sizeof(wchar_t));
    EXPECT_EQ(std::wstring(text, 4), std::wstring(withZero, 4));
    // A terminator follows the four counted characters and is not part of the length.
    EXPECT_EQ(text[4], L'\0');
    SysFreeString(text);

    BSTR plain = SysAllocString(L"Track 01");
    EXPECT_EQ(SysStringLen(plain), 8u);
    EXPECT_EQ(std::wstring(plain), L"Track 01");
    SysFreeString(plain);
}

TEST(Bstr, NullAndEmptyTexts)
{
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    EXPECT_EQ(SysStringByteLen(nullptr), 0u);
    SysFreeString(nullptr);

    BSTR empty = SysAllocString(L"");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(SysStringLen(empty), 0u);
    SysFreeString(empty);

    // With no source the three characters are zeroed; reading four includes the terminator.
    BSTR zeros = SysAllocStringLen(nullptr, 3);
    ASSERT_NE(zeros, nullptr);
    EXPECT_EQ(SysStringLen(zeros), 3u);
    EXPECT_EQ(std::wstring(zeros, 4), std::wstring(4, L'\0'));
    SysFreeString(zeros);

    // A length whose byte count cannot be recorded is refused rather than wrapped.
    EXPECT_EQ(SysAllocStringLen(nullptr, 0x40000000u), nullptr);
}

TEST(Bstr, ReallocationMayTakeItsSourceFromTheOldText)
{
    BSTR text = SysAllocString(L"Artist - Title");
    // Offset 9 is the T of "Title", inside the block being replaced, so the source must be copied
    // before the old block is freed.
    ASSERT_TRUE(SysReAllocStringLen(&text, text + 9, 5));
    EXPECT_EQ(std::wstring(text), L"Title");
    EXPECT_EQ(SysStringLen(text), 5u);
    ASSERT_TRUE(SysReAllocString(&text, L"Album"));
    EXPECT_EQ(std::wstring(text), L"Album");
    EXPECT_FALSE(SysReAllocString(nullptr, L"x"));
    SysFreeString(text);
}

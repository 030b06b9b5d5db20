/*
 * Runs MultiByteToWideChar and WideCharToMultiByte through tables of cases, one table for each
 * direction, and checks the returned count, the last error and the converted text. Each
 * parameterized test fills its buffer with a marker, clears the last error, makes one call and
 * compares the outcome with its row. The plain tests at the end send text through both directions
 * and pass null pointers with nonzero lengths.
 */
#include "platform/kernel.h"
#include "platform/text.h"

#include <cstring>
#include <cwchar>
#include <gtest/gtest.h>
#include <string>

namespace {

// Marks a row whose last error is not looked at; it does not claim that the error stays zero.
constexpr int noError = -1;

struct ToWideCase {
    const char* name;
    UINT codePage;
    DWORD flags;
    std::string input;
    int byteCount; // -1: the input with its terminator
    // Room in the output, in wide characters. Zero makes the test pass a null buffer, which turns
    // the call into a size query.
    int wideCount;
    int result;
    std::wstring output; // what the buffer holds after a successful conversion
    long error;
};

class MultiByteToWide : public testing::TestWithParam<ToWideCase> { };

TEST_P(MultiByteToWide, FollowsTheConversionContract)
{
    const ToWideCase& test = GetParam();
    wchar_t buffer[32];
    std::wmemset(buffer, L'#', 32);
    // The last error is cleared first so that a value left by an earlier call can't satisfy the
    // check.
    SetLastError(0);
    int result = MultiByteToWideChar(test.codePage, test.flags, test.input.c_str(), test.byteCount,
        test.wideCount ? buffer : nullptr, test.wideCount);
    EXPECT_EQ(result, test.result);
    if (test.error != noError) {
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(test.error));
    }
    // A size query returns a positive count but writes nothing, so the text is compared only when
    // a buffer was given. Building the string from the count keeps terminators and inner nulls in
    // the comparison.
    if (test.result > 0 && test.wideCount > 0) {
        EXPECT_EQ(std::wstring(buffer, result), test.output);
    }
}

// The explicit length of 6 keeps the terminator as part of the string: five letters and the null.
const std::wstring grusse(L"Gr\u00fc\u00dfe\0", 6);

// The German word takes seven UTF-8 bytes, or eight with the terminator, and becomes six wide
// characters; room for 6 succeeds and 5 fails. Bytes that are not valid UTF-8 are read as
// Windows-1252 unless MB_ERR_INVALID_CHARS is set, so "caf\xe9" gives four characters in one row
// and an error in another. A code point above U+FFFF counts as one wide character here, not as a
// surrogate pair.
INSTANTIATE_TEST_SUITE_P(CodePages, MultiByteToWide,
    testing::Values(
        ToWideCase { "SizeQueryCountsTheTerminator", CP_UTF8, 0, "Gr\xc3\xbc\xc3\x9f\145", -1, 0, 6, L"", noError },
        ToWideCase { "ExactFit", CP_UTF8, 0, "Gr\xc3\xbc\xc3\x9f\145", -1, 6, 6, grusse, noError },
        ToWideCase { "OneShort", CP_UTF8, 0, "Gr\xc3\xbc\xc3\x9f\145", -1, 5, 0, L"", ERROR_INSUFFICIENT_BUFFER },
        ToWideCase {
            "ExplicitLengthHasNoTerminator", CP_UTF8, 0, "Gr\xc3\xbc\xc3\x9f\145", 4, 8, 3, L"Gr\u00fc", noError },
        ToWideCase { "AnsiFallsBackTo1252", CP_ACP, 0, "caf\xe9 \x80", 6, 8, 6, L"caf\u00e9 \u20ac", noError },
        ToWideCase { "Utf8ReadsLikeAnsi", CP_UTF8, 0, "caf\xe9", 4, 8, 4, L"caf\u00e9", noError },
        ToWideCase { "StrictRefusesInvalidBytes", CP_UTF8, MB_ERR_INVALID_CHARS, "caf\xe9", 4, 8, 0, L"",
            ERROR_NO_UNICODE_TRANSLATION },
        ToWideCase { "StrictAcceptsValidText", CP_ACP, MB_ERR_INVALID_CHARS, "\xc3\xa9", 2, 8, 1, L"\u00e9", noError },
        ToWideCase { "Explicit1252ReadsEveryByte", CP_WINDOWS_1252, 0, "\xc3\xa9\x80\x81", 4, 8, 4,
            L"\u00c3\u00a9\u20ac\u0081", noError },
        ToWideCase { "OneWideCharacterPerCodePoint", CP_UTF8, 0, "\xf0\x9f\x9a\x97", 4, 8, 1, L"\U0001F697", noError },
        ToWideCase { "NullCharactersInsideALength", CP_UTF8, 0, std::string("a\0b", 3), 3, 8, 3,
            std::wstring(L"a\0b", 3), noError },
        ToWideCase { "ZeroLengthIsAnError", CP_UTF8, 0, "abc", 0, 8, 0, L"", ERROR_INVALID_PARAMETER },
        ToWideCase { "NegativeLengthIsAnError", CP_UTF8, 0, "abc", -2, 8, 0, L"", ERROR_INVALID_PARAMETER },
        ToWideCase { "UnknownCodePage", 437, 0, "abc", 3, 8, 0, L"", ERROR_INVALID_PARAMETER },
        ToWideCase { "UnknownFlag", CP_UTF8, 0x100, "abc", 3, 8, 0, L"", ERROR_INVALID_FLAGS }),
    [](const testing::TestParamInfo<ToWideCase>& info) { return info.param.name; });

struct ToMultiByteCase {
    const char* name;
    UINT codePage;
    std::wstring input;
    int wideCount;
    int byteCount;
    const char* defaultChar;
    // Decides whether the call gets a pointer for the used-default flag; some rows differ in
    // outcome just because the pointer is there.
    bool askUsedDefault;
    int result;
    std::string output;
    bool usedDefault;
    long error;
};

class WideToMultiByte : public testing::TestWithParam<ToMultiByteCase> { };

TEST_P(WideToMultiByte, FollowsTheConversionContract)
{
    const ToMultiByteCase& test = GetParam();
    char buffer[32];
    std::memset(buffer, '#', sizeof buffer);
    // Neither TRUE nor FALSE, so the later comparison passes only if the call really stored a
    // value.
    BOOL usedDefault = 7;
    SetLastError(0);
    int result
        = WideCharToMultiByte(test.codePage, 0, test.input.c_str(), test.wideCount, test.byteCount ? buffer : nullptr,
            test.byteCount, test.defaultChar, test.askUsedDefault ? &usedDefault : nullptr);
    EXPECT_EQ(result, test.result);
    if (test.error != noError) {
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(test.error));
    }
    if (test.result > 0 && test.byteCount > 0) {
        EXPECT_EQ(std::string(buffer, result), test.output);
    }
    if (test.result > 0 && test.askUsedDefault) {
        EXPECT_EQ(usedDefault, test.usedDefault ? TRUE : FALSE);
    }
}

// With its terminator the German word needs 8 bytes, so 7 is one short. A lone 0xD800 becomes the
// three bytes of U+FFFD without an error. CP_UTF8 refuses the used-default pointer, while CP_ACP
// accepts it along with a default character. For Windows-1252 the flag reports a substitution, not
// the character written: a question mark already in the input leaves it FALSE.
INSTANTIATE_TEST_SUITE_P(CodePages, WideToMultiByte,
    testing::Values(ToMultiByteCase { "SizeQueryCountsTheTerminator", CP_UTF8, L"Gr\u00fc\u00dfe", -1, 0, nullptr,
                        false, 8, "", false, noError },
        ToMultiByteCase { "ExactFit", CP_UTF8, L"Gr\u00fc\u00dfe", -1, 8, nullptr, false, 8,
            std::string("Gr\xc3\xbc\xc3\x9f\145\0", 8), false, noError },
        ToMultiByteCase {
            "OneShort", CP_UTF8, L"Gr\u00fc\u00dfe", -1, 7, nullptr, false, 0, "", false, ERROR_INSUFFICIENT_BUFFER },
        ToMultiByteCase { "InvalidCodePointBecomesReplacement", CP_UTF8, std::wstring(1, static_cast<wchar_t>(0xD800)),
            1, 8, nullptr, false, 3, "\xef\xbf\xbd", false, noError },
        ToMultiByteCase {
            "Utf8TakesNoDefaultCharacter", CP_UTF8, L"a", 1, 8, nullptr, true, 0, "", false, ERROR_INVALID_PARAMETER },
        ToMultiByteCase {
            "AnsiHoldsEveryCharacter", CP_ACP, L"\u4e2d", 1, 8, "?", true, 3, "\xe4\xb8\xad", false, noError },
        ToMultiByteCase { "Cp1252UsesTheQuestionMark", CP_WINDOWS_1252, L"\u20ac\u00e9\u4e2d", 3, 8, nullptr, true, 3,
            "\x80\xe9?", true, noError },
        ToMultiByteCase {
            "Cp1252UsesTheGivenDefault", CP_WINDOWS_1252, L"x\u4e2d", 2, 8, "#", true, 2, "x#", true, noError },
        ToMultiByteCase { "AQuestionMarkIsNotADefault", CP_WINDOWS_1252, L"\u00e9?", 2, 8, nullptr, true, 2, "\xe9?",
            false, noError },
        ToMultiByteCase {
            "ZeroLengthIsAnError", CP_UTF8, L"abc", 0, 8, nullptr, false, 0, "", false, ERROR_INVALID_PARAMETER },
        ToMultiByteCase {
            "UnknownCodePage", 850, L"abc", 3, 8, nullptr, false, 0, "", false, ERROR_INVALID_PARAMETER }),
    [](const testing::TestParamInfo<ToMultiByteCase>& info) { return info.param.name; });

TEST(CodePage, AnsiCodePageIsUtf8AndRoundTrips)
{
    EXPECT_EQ(GetACP(), CP_UTF8);
    const wchar_t* text = L"Stra\u00dfe \u041c\u043e\u0441\u043a\u0432\u0430 \U0001F697";
    char bytes[64];
    int length = WideCharToMultiByte(GetACP(), 0, text, -1, bytes, sizeof bytes, nullptr, nullptr);
    ASSERT_GT(length, 0);
    wchar_t back[64];
    // The -1 above converted the terminator too, so length includes it and the way back yields
    // wcslen plus one. That terminator is also what lets the string comparison below stop.
    ASSERT_EQ(MultiByteToWideChar(CP_ACP, 0, bytes, length, back, 64), static_cast<int>(std::wcslen(text)) + 1);
    EXPECT_STREQ(back, text);
}

// A null source with a length, and a null target with a nonzero size, are both parameter errors.
// Only a target size of 0 turns a null target into a size query, as in the tables above.
TEST(CodePage, NullBuffersAreRefusedNotWritten)
{
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, nullptr, 3, nullptr, 0), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", 3, nullptr, 4), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    SetLastError(0);
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, L"abc", 3, nullptr, 4, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

} // namespace

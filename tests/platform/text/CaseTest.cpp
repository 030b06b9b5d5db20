#include "platform/text.h"

#include <climits>
#include <gtest/gtest.h>

using namespace velmora::platform;

namespace {

struct SameLetters {
    const wchar_t* left;
    const wchar_t* right;
};

// The process stays in the "C" locale, whose own tables only know ASCII.
TEST(CaseInsensitive, CompareFoldsEveryCasedScript)
{
    const SameLetters same[] = {
        { L"M\u00dcNCHEN \u00c6\u00d8\u00c5", L"m\u00fcnchen \u00e6\u00f8\u00e5" }, // Latin-1
        { L"\u0141\u00d3D\u0179 \u0152", L"\u0142\u00f3d\u017a \u0153" }, // Latin Extended-A
        { L"\u03a3\u038a\u03a3\u03a5\u03a6\u039f\u03a3", L"\u03c3\u03af\u03c3\u03c5\u03c6\u03bf\u03c2" }, // final sigma
        { L"\u041f\u0420\u0418\u0412\u0415\u0422 \u0401", L"\u043f\u0440\u0438\u0432\u0435\u0442 \u0451" }, // Cyrillic
        { L"\u00b5", L"\u039c" }, // the micro sign is the Greek letter
        { L"\u017f", L"S" }, // long s
        { L"\u01c5", L"\u01c4" }, // title-case digraph
        { L"Stra\u00dfe", L"STRA\u00dfE" }, // sharp s keeps its single form
    };
    for (const SameLetters& pair : same) {
        EXPECT_EQ(_wcsicmp(pair.left, pair.right), 0) << testing::PrintToString(std::wstring(pair.left));
        EXPECT_EQ(compareIgnoringCase(pair.right, pair.left), 0);
    }
    EXPECT_NE(_wcsicmp(L"\u0131", L"I"), 0); // dotless i is a letter of its own
    EXPECT_NE(_wcsicmp(L"\u00e9", L"e"), 0);
}

TEST(CaseInsensitive, CompareOrdersFoldedTexts)
{
    EXPECT_LT(_wcsicmp(L"apple", L"Banana"), 0);
    EXPECT_GT(_wcsicmp(L"b", L"A"), 0);
    EXPECT_LT(_wcsicmp(L"Song", L"song 2"), 0);
    EXPECT_GT(_wcsicmp(L"\u00c9t\u00e9", L"ete"), 0);
    EXPECT_EQ(_wcsicmp(nullptr, L"a"), 0x7FFFFFFF);
    EXPECT_LT(compareIgnoringCase(std::wstring(L"a\0b", 3), std::wstring(L"A\0C", 3)), 0);
}

TEST(CaseInsensitive, BoundedCompareStopsAtTheCount)
{
    // An extension that begins another matches it over its own length.
    EXPECT_EQ(_wcsnicmp(L"MP", L"mp3", 2), 0);
    EXPECT_EQ(_wcsnicmp(L"jp", L"JPE", 2), 0);
    EXPECT_LT(_wcsnicmp(L"mp", L"MP3", 3), 0);
    EXPECT_EQ(_wcsnicmp(L"WMA", L"wma", 15), 0);
    EXPECT_EQ(_wcsnicmp(L"abc", L"xyz", 0), 0);
}

TEST(CaseInsensitive, UpperAndLowerCaseWholeTexts)
{
    EXPECT_EQ(toLowerCase(L"\u0391\u0398\u0397\u039d\u0391 \u00c4RGER"), L"\u03b1\u03b8\u03b7\u03bd\u03b1 \u00e4rger");
    EXPECT_EQ(toUpperCase(L"\u0434\u043e\u043c stra\u00dfe"), L"\u0414\u041e\u041c STRA\u00dfE");
    EXPECT_EQ(toUpperCase(L'\u00ff'), L'\u0178');
    EXPECT_EQ(toLowerCase(L'1'), L'1');
}

TEST(CaseInsensitive, WideTextToInteger)
{
    struct Case {
        const wchar_t* text;
        int value;
    } cases[] = { { L"42", 42 }, { L"  -17x", -17 }, { L"+5", 5 }, { L"abc", 0 }, { L"", 0 }, { L"\t\n 8", 8 },
        { L"99999999999", INT_MAX }, { L"-99999999999", INT_MIN }, { L"2147483647", INT_MAX },
        { L"-2147483648", INT_MIN } };
    for (const Case& test : cases)
        EXPECT_EQ(_wtoi(test.text), test.value) << testing::PrintToString(test.text);
    EXPECT_EQ(_wtoi(nullptr), 0);
}

} // namespace

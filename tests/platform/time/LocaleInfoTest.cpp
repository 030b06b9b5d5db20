/*
 * Checks how the user's locale follows the environment variables, as reported by GetLocaleInfoW,
 * GetUserDefaultLCID and GetUserDefaultLangID. Each test sets its variables through a
 * ScopedEnvironment before it asks, and expects the answer to change with them inside the same
 * process. Buffer sizes and error codes of the abbreviation query are covered too.
 */
#include "TimeTestSupport.h"
#include "platform/kernel.h"
#include "platform/time.h"

#include <gtest/gtest.h>

using namespace velmora::test;

namespace {

std::wstring abbreviation()
{
    wchar_t buffer[4] = L"???";
    // Three letters and the terminator make 4, so any other result, including the 0 of a failed
    // call, gives a text that matches no expected abbreviation.
    int length = GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SABBREVLANGNAME, buffer, 4);
    return length == 4 ? std::wstring(buffer) : L"<failed>";
}

TEST(LocaleInfo, AbbreviationFollowsLang)
{
    struct Case {
        std::optional<std::string> lang;
        const wchar_t* abbreviation;
        LCID lcid;
    } cases[] = {
        { "en_US.UTF-8", L"ENU", 0x0409 },
        { "en_GB.UTF-8", L"ENG", 0x0809 },
        { "en_AU", L"ENG", 0x0809 },
        { "de_DE.UTF-8", L"DEU", 0x0407 },
        { "de_AT@euro", L"DEU", 0x0407 },
        { "fr_FR.UTF-8", L"FRA", 0x040C },
        { "es_ES.UTF-8", L"ESN", 0x0C0A },
        { "sv_SE.UTF-8", L"SVE", 0x041D },
        { "it_IT", L"ITA", 0x0410 },
        { "nl_NL.UTF-8", L"NLD", 0x0413 },
        { "ja_JP.UTF-8", L"ENG", 0x0809 },
        { "C", L"ENG", 0x0809 },
        { "C.UTF-8", L"ENG", 0x0809 },
        { std::nullopt, L"ENG", 0x0809 },
    };
    for (const Case& test : cases) {
        // LC_ALL and LC_MESSAGES would outrank LANG, so both are removed. A language outside the
        // known ones, such as ja_JP, is expected to end in the same ENG and 0x0809 as "C" or no
        // LANG.
        ScopedEnvironment environment { { "LC_ALL", std::nullopt }, { "LC_MESSAGES", std::nullopt },
            { "LANG", test.lang } };
        EXPECT_EQ(abbreviation(), test.abbreviation) << test.lang.value_or("(unset)");
        EXPECT_EQ(GetUserDefaultLCID(), test.lcid);
        EXPECT_EQ(GetUserDefaultLangID(), static_cast<LANGID>(test.lcid));
    }
}

TEST(LocaleInfo, MessagesCategoryDecides)
{
    ScopedEnvironment environment { { "LC_ALL", std::nullopt }, { "LC_MESSAGES", "sv_SE.UTF-8" },
        { "LANG", "de_DE.UTF-8" } };
    EXPECT_EQ(abbreviation(), L"SVE");
    ScopedEnvironment all { { "LC_ALL", "it_IT.UTF-8" } };
    EXPECT_EQ(abbreviation(), L"ITA");
    // With the two deciding variables gone, LANG from the outermost scope counts again: LC_TIME
    // names French, yet the answer stays German.
    ScopedEnvironment timeOnly { { "LC_ALL", std::nullopt }, { "LC_MESSAGES", std::nullopt },
        { "LC_TIME", "fr_FR.UTF-8" } };
    EXPECT_EQ(abbreviation(), L"DEU");
}

TEST(LocaleInfo, SizesAndErrors)
{
    ScopedEnvironment environment { { "LC_ALL", "de_DE.UTF-8" } };
    wchar_t buffer[4];
    // A size of 0 asks for the needed length, which includes the terminator.
    EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SABBREVLANGNAME, nullptr, 0), 4);
    EXPECT_EQ(GetLocaleInfoW(0x0407, LOCALE_SABBREVLANGNAME | LOCALE_NOUSEROVERRIDE, buffer, 4), 4);
    EXPECT_STREQ(buffer, L"DEU");
    struct Case {
        LCID locale;
        LCTYPE type;
        int size;
        long error;
    } cases[] = {
        { LOCALE_USER_DEFAULT, LOCALE_SABBREVLANGNAME, 3, ERROR_INSUFFICIENT_BUFFER },
        { LOCALE_USER_DEFAULT, 0x0042, 4, ERROR_INVALID_FLAGS },
        { 0x0409, LOCALE_SABBREVLANGNAME, 4, ERROR_INVALID_PARAMETER },
    };
    for (const Case& test : cases) {
        // Clearing the error first proves that the code read below was set by this call and not by
        // the case before.
        SetLastError(0);
        EXPECT_EQ(GetLocaleInfoW(test.locale, test.type, buffer, test.size), 0);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(test.error));
    }
}

} // namespace

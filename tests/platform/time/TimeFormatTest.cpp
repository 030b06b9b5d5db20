/*
 * Checks GetTimeFormatW and GetDateFormatW: explicit pictures, flags, the formats used when no
 * picture is given, buffer sizes and refused requests. The two text helpers turn a call into a
 * string, and the fixture fixes the locale to "C" and the zone to UTC before each test body runs.
 * Tests that need another locale stack a second ScopedEnvironment on top of the fixture's, so
 * theirs is undone first.
 */
#include "TimeTestSupport.h"
#include "platform/kernel.h"
#include "platform/time.h"

#include <clocale>
#include <gtest/gtest.h>
#include <string>

using namespace velmora::test;

namespace {

// Sunday 21 June 2026, 16:05:09.
const SYSTEMTIME afternoon = systemTime(2026, 6, 21, 16, 5, 9);

// The returned length counts the terminator, so "16:05" comes back as 6 and the string is built
// from 5 characters. A failed call returns 0 and must not reach the subtraction, hence the
// separate text.
std::wstring timeText(DWORD flags, const SYSTEMTIME& time, const wchar_t* picture)
{
    wchar_t buffer[64];
    int length = GetTimeFormatW(LOCALE_USER_DEFAULT, flags, &time, picture, buffer, 64);
    return length > 0 ? std::wstring(buffer, length - 1) : L"<failed>";
}

std::wstring dateText(DWORD flags, const SYSTEMTIME& date, const wchar_t* picture)
{
    wchar_t buffer[64];
    int length = GetDateFormatW(LOCALE_USER_DEFAULT, flags, &date, picture, buffer, 64);
    return length > 0 ? std::wstring(buffer, length - 1) : L"<failed>";
}

// The "C" locale: English names and the platform's default pictures.
class TimeFormat : public testing::Test {
protected:
    // LC_ALL and LC_TIME are removed because a value in the caller's shell would outrank LANG and
    // change the expected names and formats.
    ScopedEnvironment m_locale { { "LC_ALL", std::nullopt }, { "LC_TIME", std::nullopt }, { "LANG", "C" },
        { "TZ", "UTC" } };
};

TEST_F(TimeFormat, TimePictures)
{
    // The cases pin down the picture rules: hours 0 and 12 both print as 12 with AM and PM, quoted
    // text is copied, a doubled quote inside it gives one quote, and date letters such as dd/MM
    // pass through unchanged. Dropping a part also drops the separator next to it, so "HH:mm:ss"
    // without seconds is "16:05" and "tt h:mm" without the marker has no leading space.
    struct Case {
        const wchar_t* picture;
        DWORD flags;
        SYSTEMTIME time;
        const wchar_t* expected;
    } cases[] = {
        { L"hh':'mmtt", 0, afternoon, L"04:05PM" },
        { L"h:mm:ss tt", 0, afternoon, L"4:05:09 PM" },
        { L"HH':'mm", 0, afternoon, L"16:05" },
        { L"H 'h' m 'min' s", 0, systemTime(2026, 1, 1, 7, 3, 2), L"7 h 3 min 2" },
        { L"t", 0, afternoon, L"P" },
        { L"h tt", 0, systemTime(2026, 1, 1, 0, 30), L"12 AM" },
        { L"h tt", 0, systemTime(2026, 1, 1, 12, 30), L"12 PM" },
        { L"'o''clock' h, dd/MM", 0, afternoon, L"o'clock 4, dd/MM" },
        { L"HH:mm:ss", TIME_NOSECONDS, afternoon, L"16:05" },
        { L"hh:mm:ss tt", TIME_NOMINUTESORSECONDS, afternoon, L"04 PM" },
        { L"h:mm tt", TIME_NOTIMEMARKER, afternoon, L"4:05" },
        { L"tt h:mm", TIME_NOTIMEMARKER, afternoon, L"4:05" },
        { L"hh:mm tt", TIME_FORCE24HOURFORMAT, afternoon, L"16:05" },
    };
    for (const Case& test : cases)
        EXPECT_EQ(timeText(test.flags, test.time, test.picture), test.expected)
            << testing::PrintToString(std::wstring(test.picture));
}

TEST_F(TimeFormat, DatePictures)
{
    // The weekday has to be worked out from the date, because systemTime() leaves that field 0
    // whatever the day is. A single y prints the year's last digits without a leading zero, so
    // 2005 gives "5", and time letters are copied as they stand.
    struct Case {
        const wchar_t* picture;
        SYSTEMTIME date;
        const wchar_t* expected;
    } cases[] = {
        { L"dd/MM/yyyy", afternoon, L"21/06/2026" },
        { L"d/M/yy", systemTime(2005, 3, 4), L"4/3/05" },
        { L"y", systemTime(2005, 3, 4), L"5" },
        { L"ddd", afternoon, L"Sun" },
        { L"dddd, MMMM d", afternoon, L"Sunday, June 21" },
        { L"MMM yyyy", systemTime(2024, 2, 29), L"Feb 2024" },
        { L"'day' d 'of' MMMM", afternoon, L"day 21 of June" },
        { L"HH:mm dd", afternoon, L"HH:mm 21" },
    };
    for (const Case& test : cases)
        EXPECT_EQ(dateText(0, test.date, test.picture), test.expected)
            << testing::PrintToString(std::wstring(test.picture));
}

TEST_F(TimeFormat, LocaleFormatsWithoutAPicture)
{
    EXPECT_EQ(timeText(0, afternoon, nullptr), L"16:05:09");
    EXPECT_EQ(timeText(TIME_NOSECONDS, afternoon, nullptr), L"16:05");
    EXPECT_EQ(dateText(0, afternoon, nullptr), L"21/06/2026");
    // No flag and DATE_SHORTDATE are expected to give the same text, so the short date is the
    // default.
    EXPECT_EQ(dateText(DATE_SHORTDATE, afternoon, nullptr), L"21/06/2026");
    EXPECT_EQ(dateText(DATE_LONGDATE, afternoon, nullptr), L"21 June 2026");
    EXPECT_EQ(dateText(DATE_YEARMONTH, afternoon, nullptr), L"June 2026");
}

TEST_F(TimeFormat, UninstalledLocaleKeepsItsLanguagePictures)
{
    // LC_TIME outranks LANG for time formats, so the made-up xx_US must have no effect on the
    // result.
    ScopedEnvironment american { { "LANG", "xx_US.UTF-8" }, { "LC_TIME", "en_US.UTF-8" } };
    // A non-null result means the C library has this locale, whose own formats would then apply
    // instead of the ones expected below.
    if (std::setlocale(LC_TIME, "en_US.UTF-8") != nullptr) {
        // The probe changed the locale of the whole process, so it is set back before the test
        // leaves.
        std::setlocale(LC_TIME, "C");
        GTEST_SKIP() << "en_US.UTF-8 is installed; its own formats apply";
    }
    EXPECT_EQ(timeText(TIME_NOSECONDS, afternoon, nullptr), L"4:05 PM");
    EXPECT_EQ(dateText(DATE_SHORTDATE, afternoon, nullptr), L"6/21/2026");
    EXPECT_EQ(dateText(DATE_LONGDATE, afternoon, nullptr), L"Sunday, June 21, 2026");
}

TEST_F(TimeFormat, InstalledLocaleGivesItsNamesAndFormats)
{
    ScopedEnvironment german { { "LANG", "de_DE.UTF-8" } };
    // The German names come from the installed locale, so without it there is nothing to compare.
    // A failed setlocale changes nothing, which is why only the successful path needs the reset on
    // the next line.
    if (std::setlocale(LC_TIME, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    std::setlocale(LC_TIME, "C");
    EXPECT_EQ(timeText(TIME_NOSECONDS, afternoon, nullptr), L"16:05");
    EXPECT_EQ(dateText(DATE_SHORTDATE, afternoon, nullptr), L"21.06.2026");
    EXPECT_EQ(dateText(DATE_LONGDATE, afternoon, nullptr), L"Sonntag, 21. Juni 2026");
    // The month name holds a character outside ASCII, which shows that the locale's text is
    // decoded to wide characters and not copied byte by byte.
    EXPECT_EQ(dateText(0, systemTime(2026, 3, 1), L"MMMM"), L"M\u00e4rz");
}

TEST_F(TimeFormat, NullTimeIsNow)
{
    // The clock is fixed at 23:59, far from the 16:05 of the explicit time, so the two sources
    // cannot be mistaken for each other.
    FixedNow now(systemTime(2026, 6, 21, 23, 59));
    EXPECT_EQ(timeText(0, afternoon, L"HH:mm"), L"16:05");
    wchar_t buffer[20];
    // Both the time and the picture are null here: the time comes from the fixed clock and the
    // format from the locale. "23:59" and its terminator make 6.
    ASSERT_EQ(GetTimeFormatW(LOCALE_USER_DEFAULT, TIME_NOSECONDS, nullptr, nullptr, buffer, 20), 6);
    EXPECT_STREQ(buffer, L"23:59");
    ASSERT_GT(GetDateFormatW(LOCALE_USER_DEFAULT, 0, nullptr, L"ddd d", buffer, 20), 0);
    EXPECT_STREQ(buffer, L"Sun 21");
}

TEST_F(TimeFormat, BufferSizes)
{
    wchar_t buffer[8];
    EXPECT_EQ(GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &afternoon, L"HH:mm", nullptr, 0), 6);
    // Exactly 6 characters suffice for "16:05" with its terminator; 5 below would hold the text
    // but not the terminator, and the call fails.
    EXPECT_EQ(GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &afternoon, L"HH:mm", buffer, 6), 6);
    EXPECT_STREQ(buffer, L"16:05");
    SetLastError(0);
    EXPECT_EQ(GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &afternoon, L"HH:mm", buffer, 5), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(GetDateFormatW(LOCALE_USER_DEFAULT, 0, &afternoon, L"yyyy", nullptr, 0), 5);
    SetLastError(0);
    // A null buffer is accepted only together with size 0; with a size of 5 it is an invalid
    // parameter.
    EXPECT_EQ(GetDateFormatW(LOCALE_USER_DEFAULT, 0, &afternoon, L"yyyy", nullptr, 5), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(TimeFormat, RefusesBadRequests)
{
    // These are static because the lambdas below capture nothing, as the conversion to a plain
    // function pointer requires, and can still name static objects.
    static const SYSTEMTIME badHour = systemTime(2026, 6, 21, 24);
    static const SYSTEMTIME badDay = systemTime(2026, 2, 30);
    struct Case {
        const char* name;
        int (*call)();
        long error;
    } cases[] = {
        { "hour 24", [] { return GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &badHour, L"HH", nullptr, 0); },
            ERROR_INVALID_PARAMETER },
        { "unknown time flag",
            [] { return GetTimeFormatW(LOCALE_USER_DEFAULT, 0x10, &afternoon, nullptr, nullptr, 0); },
            ERROR_INVALID_FLAGS },
        { "other locale", [] { return GetTimeFormatW(0x0411, 0, &afternoon, nullptr, nullptr, 0); },
            ERROR_INVALID_PARAMETER },
        { "negative size", [] { return GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &afternoon, L"H", nullptr, -1); },
            ERROR_INVALID_PARAMETER },
        { "30 February", [] { return GetDateFormatW(LOCALE_USER_DEFAULT, 0, &badDay, L"d", nullptr, 0); },
            ERROR_INVALID_PARAMETER },
        { "two date formats",
            [] {
                // The two formats exclude each other, so asking for both is an error in the flags
                // and not in the parameters. The same holds for a picture given along with a
                // format flag.
                return GetDateFormatW(
                    LOCALE_USER_DEFAULT, DATE_SHORTDATE | DATE_LONGDATE, &afternoon, nullptr, nullptr, 0);
            },
            ERROR_INVALID_FLAGS },
        { "picture and format flag",
            [] { return GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &afternoon, L"d", nullptr, 0); },
            ERROR_INVALID_FLAGS },
    };
    for (const Case& test : cases) {
        SetLastError(0);
        EXPECT_EQ(test.call(), 0) << test.name;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(test.error)) << test.name;
    }
}

} // namespace

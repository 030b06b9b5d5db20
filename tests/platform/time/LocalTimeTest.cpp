/*
 * Checks conversion between UTC and local time, and the rules GetTimeZoneInformation derives for a
 * zone. TZ selects the zone for as long as a ScopedEnvironment lives, and FixedNow sets the moment
 * that decides the year and whether daylight time applies. The Berlin tests cover the hours around
 * both clock changes, and a table then compares zones from both hemispheres and zones without
 * changes. Tests are skipped where the system has no data for the zone.
 */
#include "TimeTestSupport.h"
#include "platform/kernel.h"
#include "platform/time.h"

#include <gtest/gtest.h>

using namespace velmora::test;

namespace {

// EXPECT_TRUE is used since the ASSERT_ macros can't return from a function with a result. The
// result starts zeroed, so a failed second conversion shows up as zero fields.
SYSTEMTIME toLocal(const SYSTEMTIME& utc)
{
    FILETIME file = fileTime(utc);
    FILETIME local;
    EXPECT_TRUE(FileTimeToLocalFileTime(&file, &local));
    SYSTEMTIME result {};
    FileTimeToSystemTime(&local, &result);
    return result;
}

SYSTEMTIME toUtc(const SYSTEMTIME& local)
{
    FILETIME file = fileTime(local);
    FILETIME utc;
    EXPECT_TRUE(LocalFileTimeToFileTime(&file, &utc));
    SYSTEMTIME result {};
    FileTimeToSystemTime(&utc, &result);
    return result;
}

class BerlinLocalTime : public testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp also keeps the test body from running, so the tests below need no check
        // of their own.
        if (!hasZone("Europe/Berlin")) GTEST_SKIP() << "no time zone data";
    }
    // As a member it is built before SetUp and lives until the test ends, so the body runs with
    // Berlin time throughout.
    ScopedEnvironment m_zone { { "TZ", "Europe/Berlin" } };
};

TEST_F(BerlinLocalTime, LocalTimeUsesTheOffsetOfThatDate)
{
    EXPECT_EQ(toLocal(systemTime(2026, 7, 1, 12)).wHour, 14);
    EXPECT_EQ(toLocal(systemTime(2026, 1, 15, 12)).wHour, 13);
    // 23:30 UTC plus one hour is 00:30 on the next day, which carries through day, month and year.
    SYSTEMTIME newYear = toLocal(systemTime(2025, 12, 31, 23, 30));
    EXPECT_EQ(newYear.wYear, 2026);
    EXPECT_EQ(newYear.wHour, 0);
}

TEST_F(BerlinLocalTime, LocalToUtcAroundTheChanges)
{
    // On 29 March clocks go from 02:00 to 03:00, so 02:30 never occurs; with the earlier offset of
    // +1 it becomes 01:30 UTC. On 25 October 02:30 occurs twice, and the first, still at +2, is
    // 00:30 UTC. From 03:00 on only +1 applies, which gives 02:00 UTC.
    struct Case {
        SYSTEMTIME local;
        int utcHour;
        int utcMinute;
    } cases[] = {
        { systemTime(2026, 7, 1, 14), 12, 0 },
        { systemTime(2026, 1, 15, 13), 12, 0 },
        { systemTime(2026, 3, 29, 1, 59), 0, 59 },
        { systemTime(2026, 3, 29, 2, 30), 1, 30 }, // skipped: read with the offset before the change
        { systemTime(2026, 3, 29, 3, 0), 1, 0 },
        { systemTime(2026, 10, 25, 2, 30), 0, 30 }, // repeated: the earlier one
        { systemTime(2026, 10, 25, 3, 0), 2, 0 },
    };
    for (const Case& test : cases) {
        SYSTEMTIME utc = toUtc(test.local);
        EXPECT_EQ(utc.wHour, test.utcHour) << test.local.wMonth << "/" << test.local.wDay << " " << test.local.wHour;
        EXPECT_EQ(utc.wMinute, test.utcMinute);
    }
}

TEST_F(BerlinLocalTime, GetLocalTimeIsNowInTheZone)
{
    FixedNow now(systemTime(2026, 6, 21, 2, 30));
    SYSTEMTIME local;
    GetLocalTime(&local);
    EXPECT_EQ(local.wHour, 4);
    EXPECT_EQ(local.wMinute, 30);
    EXPECT_EQ(local.wDayOfWeek, 0);
}

struct ZoneCase {
    const char* zone;
    SYSTEMTIME now;
    DWORD result;
    // Minutes to add to local time to reach UTC, so zones east of Greenwich are negative. In
    // summer daylightBias is added too: for Berlin 14:00 minus 60 minus 60 minutes is 12:00 UTC.
    LONG bias;
    LONG daylightBias;
    SYSTEMTIME daylightRule; // month, weekday, occurrence, hour
    SYSTEMTIME standardRule;
    const wchar_t* standardName;
};

// Builds a yearly rule, not a date: the year is 0, the weekday 0 is Sunday, and the day field
// holds which Sunday of the month is meant, with 5 for the last one.
SYSTEMTIME rule(int month, int occurrence, int hour)
{
    return { 0, static_cast<WORD>(month), 0, static_cast<WORD>(occurrence), static_cast<WORD>(hour), 0, 0, 0 };
}

class TimeZone : public testing::TestWithParam<ZoneCase> { };

TEST_P(TimeZone, DerivesTheRulesOfTheYear)
{
    const ZoneCase& test = GetParam();
    if (!hasZone(test.zone)) GTEST_SKIP() << "no time zone data for " << test.zone;
    ScopedEnvironment zone { { "TZ", test.zone } };
    FixedNow now(test.now);
    TIME_ZONE_INFORMATION information;
    EXPECT_EQ(GetTimeZoneInformation(&information), test.result);
    EXPECT_EQ(information.Bias, test.bias);
    EXPECT_EQ(information.StandardBias, 0);
    EXPECT_EQ(information.DaylightBias, test.daylightBias);
    EXPECT_STREQ(information.StandardName, test.standardName);
    // The loop treats both rules alike. A zone without changes expects month, day and hour to be 0
    // in both.
    for (auto [got, expected] : { std::pair(information.DaylightDate, test.daylightRule),
             std::pair(information.StandardDate, test.standardRule) }) {
        EXPECT_EQ(got.wYear, 0);
        EXPECT_EQ(got.wMonth, expected.wMonth);
        EXPECT_EQ(got.wDay, expected.wDay);
        EXPECT_EQ(got.wHour, expected.wHour);
        EXPECT_EQ(got.wDayOfWeek, 0); // every rule here falls on a Sunday; no rule has all zero
    }
}

// Rule hours are in the local time in force just before the change: Berlin leaves standard time at
// 2 and daylight time at 3. In Sydney daylight time runs from October to April, so July is
// standard there. Tokyo and UTC have no changes and report TIME_ZONE_ID_UNKNOWN with a daylight
// bias of 0.
INSTANTIATE_TEST_SUITE_P(Zones, TimeZone,
    testing::Values(ZoneCase { "Europe/Berlin", systemTime(2026, 7, 1), TIME_ZONE_ID_DAYLIGHT, -60, -60, rule(3, 5, 2),
                        rule(10, 5, 3), L"CET" },
        ZoneCase { "Europe/Berlin", systemTime(2026, 1, 10), TIME_ZONE_ID_STANDARD, -60, -60, rule(3, 5, 2),
            rule(10, 5, 3), L"CET" },
        ZoneCase { "America/New_York", systemTime(2026, 7, 1), TIME_ZONE_ID_DAYLIGHT, 300, -60, rule(3, 2, 2),
            rule(11, 1, 2), L"EST" },
        ZoneCase { "Australia/Sydney", systemTime(2026, 7, 1), TIME_ZONE_ID_STANDARD, -600, -60, rule(10, 1, 2),
            rule(4, 1, 3), L"AEST" },
        // tzdata marks Irish winter time as the daylight one; the summer offset is the daylight offset here.
        ZoneCase { "Europe/Dublin", systemTime(2026, 7, 1), TIME_ZONE_ID_DAYLIGHT, 0, -60, rule(3, 5, 1),
            rule(10, 5, 2), L"GMT" },
        ZoneCase {
            "Asia/Tokyo", systemTime(2026, 7, 1), TIME_ZONE_ID_UNKNOWN, -540, 0, rule(0, 0, 0), rule(0, 0, 0), L"JST" },
        ZoneCase { "UTC", systemTime(2026, 7, 1), TIME_ZONE_ID_UNKNOWN, 0, 0, rule(0, 0, 0), rule(0, 0, 0), L"UTC" }),
    [](const testing::TestParamInfo<ZoneCase>& info) {
        // GoogleTest wants unique names without slashes. "Europe/Berlin" appears twice, so its
        // January row becomes "Europe_Berlin_Winter".
        std::string name = info.param.zone;
        for (char& character : name)
            if (character == '/') character = '_';
        return name + (info.param.now.wMonth == 1 ? "_Winter" : "");
    });

TEST(TimeZoneErrors, NullInformationFails)
{
    SetLastError(0);
    EXPECT_EQ(GetTimeZoneInformation(nullptr), TIME_ZONE_ID_INVALID);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    FILETIME out;
    // With the top bit set the value is no valid time, so both directions must refuse it.
    FILETIME outOfRange = fileTime(0x8000000000000000ull);
    EXPECT_FALSE(FileTimeToLocalFileTime(&outOfRange, &out));
    EXPECT_FALSE(LocalFileTimeToFileTime(&outOfRange, &out));
}

} // namespace

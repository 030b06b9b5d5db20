/*
 * Checks the conversion between calendar fields and FILETIME counts, which are 100-nanosecond
 * units since the start of 1601. Fixed dates pin the epoch, leap years, weekdays and the limits of
 * the range, and a long sweep compares the results with gmtime_r. Invalid input must fail with
 * ERROR_INVALID_PARAMETER. The last tests read the current time, once fixed by FixedNow and once
 * from the real clock.
 */
#include "TimeTestSupport.h"
#include "platform/kernel.h"
#include "platform/time.h"

#include <ctime>
#include <gtest/gtest.h>

using namespace velmora::test;

namespace {

TEST(Calendar, EpochConstants)
{
    EXPECT_EQ(units(fileTime(systemTime(1601, 1, 1))), 0u);
    // From 1601 to 1970 there are 134,774 days; times 86,400 that is 11,644,473,600 seconds, and
    // times 10,000,000 the number of units.
    EXPECT_EQ(units(fileTime(systemTime(1970, 1, 1))), 116444736000000000u);
    EXPECT_EQ(units(fileTime(systemTime(1970, 1, 1))) / 10000000, 11644473600u);
    SYSTEMTIME first {};
    FILETIME zero { 0, 0 };
    ASSERT_TRUE(FileTimeToSystemTime(&zero, &first));
    EXPECT_EQ(first.wYear, 1601);
    EXPECT_EQ(first.wDayOfWeek, 1); // a Monday
}

TEST(Calendar, RoundTripsDatesAndTheirWeekdays)
{
    // The dates sit at the edges of the rules: 2000 is a leap year because 400 divides it, 1900 is
    // not, 2038-01-19 03:14:08 is 2^31 seconds after 1970, and 30827 is the last year accepted.
    // Weekdays count from Sunday as 0.
    struct Case {
        SYSTEMTIME time;
        int dayOfWeek;
    } cases[] = {
        { systemTime(2024, 2, 29, 23, 59, 59, 999), 4 },
        { systemTime(2000, 2, 29), 2 },
        { systemTime(1900, 3, 1), 4 },
        { systemTime(2038, 1, 19, 3, 14, 8), 2 },
        { systemTime(2026, 6, 21, 4, 30), 0 },
        { systemTime(30827, 12, 31, 23, 59, 59, 999), 5 },
    };
    for (const Case& test : cases) {
        FILETIME file;
        ASSERT_TRUE(SystemTimeToFileTime(&test.time, &file));
        SYSTEMTIME back;
        ASSERT_TRUE(FileTimeToSystemTime(&file, &back));
        EXPECT_EQ(back.wYear, test.time.wYear);
        EXPECT_EQ(back.wMonth, test.time.wMonth);
        EXPECT_EQ(back.wDay, test.time.wDay);
        EXPECT_EQ(back.wHour, test.time.wHour);
        EXPECT_EQ(back.wSecond, test.time.wSecond);
        EXPECT_EQ(back.wMilliseconds, test.time.wMilliseconds);
        EXPECT_EQ(back.wDayOfWeek, test.dayOfWeek) << test.time.wYear << "-" << test.time.wMonth;
    }
}

// The calendar agrees with the C library's on a day every few weeks from 1601 to 2500.
TEST(Calendar, AgreesWithTheCLibrary)
{
    const long long first = -11644473600LL;
    const long long last = 16725225600LL;
    // The step of 37 days, one hour, one minute and one second moves the weekday and the time of
    // day along with the date, so the samples don't all fall on midnight.
    for (long long seconds = first; seconds < last; seconds += 86400LL * 37 + 3661) {
        time_t moment = static_cast<time_t>(seconds);
        tm expected {};
        ASSERT_NE(gmtime_r(&moment, &expected), nullptr);
        SYSTEMTIME got;
        // Subtracting first moves the origin from 1970 to 1601 and keeps the value from being
        // negative before the unsigned cast.
        FILETIME file = fileTime(static_cast<ULONGLONG>(seconds - first) * 10000000u);
        ASSERT_TRUE(FileTimeToSystemTime(&file, &got));
        ASSERT_EQ(got.wYear, expected.tm_year + 1900) << seconds;
        ASSERT_EQ(got.wMonth, expected.tm_mon + 1) << seconds;
        ASSERT_EQ(got.wDay, expected.tm_mday) << seconds;
        ASSERT_EQ(got.wDayOfWeek, expected.tm_wday) << seconds;
        ASSERT_EQ(got.wHour, expected.tm_hour) << seconds;
        ASSERT_EQ(got.wMinute, expected.tm_min) << seconds;
        ASSERT_EQ(units(fileTime(got)), units(file));
    }
}

TEST(Calendar, RejectsInvalidFields)
{
    // Each entry breaks a single rule: a field just outside its range, a day its month lacks, or a
    // year on either side of 1601 to 30827.
    const SYSTEMTIME invalid[] = {
        systemTime(2026, 0, 1),
        systemTime(2026, 13, 1),
        systemTime(1900, 2, 29),
        systemTime(2026, 2, 30),
        systemTime(2026, 4, 31),
        systemTime(2026, 1, 0),
        systemTime(2026, 1, 1, 24),
        systemTime(2026, 1, 1, 0, 60),
        systemTime(2026, 1, 1, 0, 0, 60),
        systemTime(2026, 1, 1, 0, 0, 0, 1000),
        systemTime(1600, 12, 31),
        systemTime(30828, 1, 1),
    };
    for (const SYSTEMTIME& time : invalid) {
        FILETIME file { 1, 1 };
        SetLastError(0);
        EXPECT_FALSE(SystemTimeToFileTime(&time, &file)) << time.wYear << "-" << time.wMonth << "-" << time.wDay;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
    SYSTEMTIME out;
    // The first value has the top bit set, which no valid time may have. The second is about
    // 29,227 years of units, which ends in 30828, one year beyond the range.
    for (ULONGLONG value : { 0x8000000000000000ull, 0x7FFFFFFFFFFFFFFFull }) {
        FILETIME file = fileTime(value);
        SetLastError(0);
        EXPECT_FALSE(FileTimeToSystemTime(&file, &out));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
    EXPECT_FALSE(SystemTimeToFileTime(nullptr, nullptr));
}

TEST(Calendar, NowFollowsTheTestHook)
{
    FixedNow now(systemTime(2026, 6, 21, 2, 30, 15, 250));
    SYSTEMTIME utc;
    GetSystemTime(&utc);
    EXPECT_EQ(utc.wHour, 2);
    EXPECT_EQ(utc.wMilliseconds, 250);
    EXPECT_EQ(utc.wDayOfWeek, 0);
    FILETIME file;
    GetSystemTimeAsFileTime(&file);
    EXPECT_EQ(units(file), units(fileTime(systemTime(2026, 6, 21, 2, 30, 15, 250))));
}

TEST(Calendar, NowWithoutTheHookIsTheRealTime)
{
    ScopedEnvironment noDevice { { "VELMORA_DEVICE", std::nullopt } };
    FILETIME file;
    // time() reads the coarse clock, which may lag a second boundary behind the precise one.
    auto realSeconds = [] {
        timespec now;
        clock_gettime(CLOCK_REALTIME, &now);
        return now.tv_sec;
    };
    time_t before = realSeconds();
    GetSystemTimeAsFileTime(&file);
    time_t after = realSeconds();
    // Division drops the fraction just as tv_sec does, so all three readings are whole seconds
    // rounded down and can be compared directly.
    long long seconds = static_cast<long long>(units(file) / 10000000u) - 11644473600LL;
    EXPECT_GE(seconds, before);
    EXPECT_LE(seconds, after);
}

} // namespace

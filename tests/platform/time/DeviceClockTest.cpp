/*
 * Drives the device tool's "clock" command and checks what the running process then sees through
 * its time functions. The tool works on a temporary device folder, and the new offsets must show
 * up here without a restart. Two offsets are kept apart: the wall offset follows each change,
 * while the tick offset grows when time moves forward and never shrinks, so tick counts don't run
 * backwards. Because real time passes between steps, most checks use an exact lower bound and a
 * generous upper one.
 */
#include "TimeTestSupport.h"
#include "platform/device.h"
#include "platform/kernel.h"
#include "platform/time.h"
#include "support/TempDevice.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <time.h>

using namespace velmora::test;
using velmora::platform::deviceClockOffsets;

namespace {

// A FILETIME unit is 100 nanoseconds, so 10,000 of them make a millisecond.
constexpr ULONGLONG unitsPerMillisecond = 10000;
// Far more than a loaded machine needs between two steps of a test; only lower bounds are exact.
constexpr ULONGLONG slackMilliseconds = 60000;

ULONGLONG nowMilliseconds()
{
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return units(now) / unitsPerMillisecond;
}

// Packs the local fields as if they were UTC. The result is no real moment, but the difference
// between two calls still measures how far local time moved.
ULONGLONG localMilliseconds()
{
    SYSTEMTIME local;
    GetLocalTime(&local);
    return units(fileTime(local)) / unitsPerMillisecond;
}

class DeviceClock : public testing::Test {
protected:
    // The ".device" folder is what makes the temporary root count as a device; without it the tool
    // exits with 2 and changes nothing.
    void SetUp() override { std::filesystem::create_directories(m_device.root() / ".device"); }

    int clock(std::vector<std::string> args, std::string* out = nullptr)
    {
        args.insert(args.begin(), "clock");
        return runDeviceTool(args, out);
    }

    TempDevice m_device;
};

TEST_F(DeviceClock, AdvanceIsSeenAtOnceByARunningProcess)
{
    // All three clocks are read before the tool runs and again after it, so the differences
    // contain the whole advance plus the time the tool took. That is why 60000 is a firm lower
    // bound.
    DWORD tickBefore = GetTickCount();
    ULONGLONG wallBefore = nowMilliseconds();
    ULONGLONG localBefore = localMilliseconds();
    std::string out;
    ASSERT_EQ(clock({ "advance", "60000" }, &out), 0);
    DWORD tickAfter = GetTickCount();
    ULONGLONG wallAfter = nowMilliseconds();
    ULONGLONG localAfter = localMilliseconds();
    // Unsigned subtraction stays right even if the 32-bit count wraps between the two readings.
    EXPECT_GE(static_cast<DWORD>(tickAfter - tickBefore), 60000u);
    EXPECT_LT(static_cast<DWORD>(tickAfter - tickBefore), 60000u + slackMilliseconds);
    EXPECT_GE(wallAfter - wallBefore, 60000u);
    EXPECT_LT(wallAfter - wallBefore, 60000u + slackMilliseconds);
    EXPECT_GE(localAfter - localBefore, 60000u);
    EXPECT_LT(localAfter - localBefore, 60000u + slackMilliseconds);
    // The tool is another process of the device and reports the same clock.
    EXPECT_NE(out.find("tick offset 60000 ms"), std::string::npos) << out;
    EXPECT_EQ(deviceClockOffsets().wallMilliseconds, 60000);
}

TEST_F(DeviceClock, SetLaterMovesTicksAndEarlierDoesNot)
{
    ULONGLONG tomorrow = nowMilliseconds() + 86400000u;
    SYSTEMTIME target;
    FILETIME targetFile = fileTime(tomorrow * unitsPerMillisecond);
    FileTimeToSystemTime(&targetFile, &target);
    char iso[40];
    std::snprintf(iso, sizeof iso, "%04u-%02u-%02uT%02u:%02u:%02uZ", target.wYear, target.wMonth, target.wDay,
        target.wHour, target.wMinute, target.wSecond);
    ASSERT_EQ(clock({ "set", iso }), 0);
    // The text passed to the tool has no milliseconds, so the clock may be set up to 999 ms before
    // the wanted moment.
    EXPECT_GE(nowMilliseconds() + 1000, tomorrow);
    EXPECT_LT(nowMilliseconds(), tomorrow + slackMilliseconds);
    std::int64_t tickOffset = deviceClockOffsets().tickMilliseconds;
    // The tick offset is the distance from the real time at the call to the target. It falls short
    // of a full day by the dropped milliseconds and the time spent since tomorrow was computed.
    EXPECT_GT(tickOffset, 86400000 - static_cast<std::int64_t>(slackMilliseconds));
    EXPECT_LE(tickOffset, 86400000);

    DWORD tickBefore = GetTickCount();
    ASSERT_EQ(clock({ "set", "2020-01-01T00:00:00Z" }), 0);
    SYSTEMTIME utc;
    GetSystemTime(&utc);
    EXPECT_EQ(utc.wYear, 2020);
    EXPECT_EQ(deviceClockOffsets().tickMilliseconds, tickOffset);
    EXPECT_LT(static_cast<DWORD>(GetTickCount() - tickBefore), slackMilliseconds); // no step backwards
}

TEST_F(DeviceClock, LocalTimeWithoutZoneUsesTheTimeZone)
{
    if (!hasZone("Europe/Berlin")) GTEST_SKIP() << "no time zone data";
    ScopedEnvironment zone { { "TZ", "Europe/Berlin" } };
    ASSERT_EQ(clock({ "set", "2026-06-21T04:30:00" }), 0);
    SYSTEMTIME utc;
    GetSystemTime(&utc);
    SYSTEMTIME local;
    GetLocalTime(&local);
    EXPECT_EQ(utc.wHour, 2);
    EXPECT_EQ(local.wHour, 4);
    EXPECT_EQ(local.wDay, 21);
    // An explicit offset wins over TZ: 04:30 at +05:30 is 23:00 UTC on the day before.
    ASSERT_EQ(clock({ "set", "2026-06-21 04:30+05:30" }), 0);
    GetSystemTime(&utc);
    EXPECT_EQ(utc.wHour, 23);
    EXPECT_EQ(utc.wDay, 20);
}

TEST_F(DeviceClock, ResetReturnsToRealTimeAndKeepsTicks)
{
    ASSERT_EQ(clock({ "advance", "3600000" }), 0);
    DWORD tickBefore = GetTickCount();
    std::string out;
    ASSERT_EQ(clock({ "reset" }, &out), 0);
    EXPECT_EQ(deviceClockOffsets().wallMilliseconds, 0);
    // The hour stays in the tick offset although the wall offset is back to 0, since removing it
    // would make tick counts jump back.
    EXPECT_EQ(deviceClockOffsets().tickMilliseconds, 3600000);
    EXPECT_LT(static_cast<DWORD>(GetTickCount() - tickBefore), slackMilliseconds);
    time_t real = time(nullptr);
    // If the advance were still in force, the clock would be about 3600 seconds ahead; one second
    // is allowed for a boundary passed between the two readings.
    EXPECT_LE(static_cast<long long>(nowMilliseconds() / 1000) - 11644473600LL, real + 1);
    ASSERT_EQ(clock({ "status" }, &out), 0);
    EXPECT_NE(out.find("wall offset 0 ms"), std::string::npos) << out;
}

TEST_F(DeviceClock, RefusesBadRequests)
{
    const std::vector<std::vector<std::string>> bad = {
        { "set", "tomorrow" },
        { "set", "2026-02-30T00:00" },
        { "set", "2026-06-21T25:00" },
        { "set", "2026-06-21T04:30+15:00" },
        { "set" },
        { "advance", "-5" },
        { "advance", "1e3" },
        { "advance", "99999999999999999999" },
        { "bogus" },
    };
    for (const auto& args : bad)
        EXPECT_EQ(clock(args), 2) << testing::PrintToString(args);
    // This number fits in 64 bits, unlike the one in the list, so it is checked apart and only a
    // nonzero exit code is required. Afterwards both offsets must still be 0, so no refused
    // request left part of its change behind.
    EXPECT_NE(clock({ "advance", "999999999999999999" }), 0);
    EXPECT_EQ(deviceClockOffsets().wallMilliseconds, 0);
    EXPECT_EQ(deviceClockOffsets().tickMilliseconds, 0);
}

TEST_F(DeviceClock, DamagedFileReadsAsNoOffset)
{
    auto runtime = velmora::platform::runtimeFolder();
    ASSERT_TRUE(runtime);
    std::ofstream(*runtime / "clock", std::ios::binary) << std::string(16, '\xff');
    EXPECT_EQ(deviceClockOffsets().tickMilliseconds, 0);
    EXPECT_EQ(deviceClockOffsets().wallMilliseconds, 0);
    // The advance must start from zero and replace the damaged content: the result is exactly 5.
    ASSERT_EQ(clock({ "advance", "5" }), 0);
    EXPECT_EQ(deviceClockOffsets().tickMilliseconds, 5);
}

// Uses TEST and not the fixture, whose SetUp would create the folder that has to be absent here.
TEST(DeviceClockMissing, ToolNeedsADevice)
{
    TempDevice empty; // no ".device" folder: not a device
    EXPECT_EQ(runDeviceTool({ "clock", "advance", "5" }), 2);
    EXPECT_FALSE(std::filesystem::exists(empty.root() / ".device"));
    EXPECT_EQ(deviceClockOffsets().tickMilliseconds, 0);
}

TEST(MonotonicTickCount, IsMillisecondsSinceBootAndCanBeFixed)
{
    ScopedEnvironment noDevice { { "VELMORA_DEVICE", std::nullopt } };
    auto monotonic = [] {
        timespec now {};
        clock_gettime(CLOCK_MONOTONIC, &now);
        return static_cast<DWORD>(static_cast<ULONGLONG>(now.tv_sec) * 1000u + now.tv_nsec / 1000000);
    };
    DWORD before = monotonic();
    DWORD tick = GetTickCount();
    DWORD after = monotonic();
    // One unsigned comparison checks both bounds. With before 100 and after 103, a tick of 99
    // would give 0xFFFFFFFF and fail, and the check also holds across a wrap.
    EXPECT_LE(static_cast<DWORD>(tick - before), static_cast<DWORD>(after - before));
    velmora::platform::setTickCountForTest(true, 0xFFFFFFF0u);
    EXPECT_EQ(GetTickCount(), 0xFFFFFFF0u);
    // The fixed count is process-wide state, so it has to be released before the real count is
    // read and before other tests run.
    velmora::platform::setTickCountForTest(false, 0);
    EXPECT_LE(static_cast<DWORD>(GetTickCount() - after), slackMilliseconds);
}

} // namespace

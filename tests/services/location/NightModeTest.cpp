#include "framework/base/BackgroundMgrRegistry.h"
#include "framework/base/RegistryAccess.h"
#include "framework/host/ZanPowerControl.h"
#include "services/device/KivoSettings.h"
#include "services/location/GPS.h"
#include "services/location/NightModeManager.h"
#include "services/location/SunTimes.h"
#include "support/TempDevice.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using velmora::platform::setTickCountForTest;
using velmora::test::runDeviceTool;
using velmora::test::TempDevice;

namespace {

std::string clockText(double hours)
{
    int minutes = minuteOfDay(hours);
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d", minutes / 60, minutes % 60);
    return text;
}

struct SunCase {
    const char* place;
    const char* zone;
    double latitude;
    double longitude;
    int year;
    int month;
    int day;
    int status;
    const char* sunrise; // only for status 0
    const char* sunset;
};

// Local times in the place's own zone, daylight time where it applies on the date.
const SunCase s_sunCases[] = {
    { "Stockholm midsummer", "Europe/Stockholm", 59.3293, 18.0686, 2026, 6, 21, 0, "03:30", "22:08" },
    { "Stockholm midwinter", "Europe/Stockholm", 59.3293, 18.0686, 2026, 12, 21, 0, "08:43", "14:48" },
    { "London equinox", "Europe/London", 51.5074, -0.1278, 2026, 3, 20, 0, "06:02", "18:13" },
    { "London summer", "Europe/London", 51.5074, -0.1278, 2026, 7, 1, 0, "04:47", "21:21" },
    // Southern summer: daylight time from October to April.
    { "Sydney January", "Australia/Sydney", -33.8688, 151.2093, 2026, 1, 15, 0, "05:59", "20:09" },
    { "Sydney July", "Australia/Sydney", -33.8688, 151.2093, 2026, 7, 15, 0, "06:58", "17:04" },
    // One offset all year: the zone is "unknown" to the time-zone query, its bias still applies.
    { "Tokyo", "Asia/Tokyo", 35.6762, 139.6503, 2026, 6, 21, 0, "04:25", "19:00" },
    { "Quito", "America/Guayaquil", -0.1807, -78.4678, 2026, 9, 23, 0, "06:02", "18:09" },
    // The day before and the day of the change back to standard time.
    { "New York last summer day", "America/New_York", 40.7128, -74.0060, 2026, 10, 31, 0, "07:25", "17:53" },
    { "New York change day", "America/New_York", 40.7128, -74.0060, 2026, 11, 1, 0, "06:26", "16:52" },
    { "Greenwich in UTC", "UTC", 51.4769, 0.0, 2026, 6, 21, 0, "03:42", "20:20" },
    { "Tromso midsummer", "Europe/Oslo", 69.6492, 18.9553, 2026, 6, 21, 1, nullptr, nullptr },
    { "Tromso midwinter", "Europe/Oslo", 69.6492, 18.9553, 2026, 12, 21, 2, nullptr, nullptr },
};

TEST(SunTimes, TableOfPlacesAndDates)
{
    for (const SunCase& sun : s_sunCases) {
        SCOPED_TRACE(sun.place);
        setenv("TZ", sun.zone, 1);
        SunTimes times = computeSunTimes(sun.year, sun.month, sun.day, sun.longitude, sun.latitude);
        EXPECT_EQ(times.status, sun.status);
        if (sun.status != 0) continue;
        EXPECT_EQ(clockText(times.sunrise), sun.sunrise);
        EXPECT_EQ(clockText(times.sunset), sun.sunset);
        EXPECT_GE(times.sunrise, 0.0);
        EXPECT_LT(times.sunset, 24.0);
    }
}

TEST(SunTimes, ZoneThatCannotBeReadKeepsUniversalTime)
{
    TIME_ZONE_INFORMATION zone {};
    zone.Bias = -60;
    double hours = 0;
    EXPECT_FALSE(localHoursBehindUniversalTime(TIME_ZONE_ID_INVALID, zone, 2026, 6, 21, hours));
    EXPECT_TRUE(localHoursBehindUniversalTime(TIME_ZONE_ID_UNKNOWN, zone, 2026, 6, 21, hours));
    EXPECT_DOUBLE_EQ(hours, -1.0);
}

TEST(SunTimes, DayFromFarAwayZoneWrapsIntoRange)
{
    // Honolulu's position with the clock in UTC: its sunset falls after midnight UT.
    setenv("TZ", "UTC", 1);
    SunTimes times = computeSunTimes(2026, 6, 21, -157.8583, 21.3069);
    ASSERT_EQ(times.status, 0);
    EXPECT_GE(times.sunrise, 0.0);
    EXPECT_LT(times.sunrise, 24.0);
    EXPECT_GE(times.sunset, 0.0);
    EXPECT_LT(times.sunset, 24.0);
    EXPECT_GT(times.sunrise, times.sunset);
}

class RecordingListener : public INightModeListener {
public:
    void onNightModeChanged(bool night) override
    {
        std::lock_guard lock(m_mutex);
        m_heard.push_back(night);
    }
    std::vector<bool> heard()
    {
        std::lock_guard lock(m_mutex);
        return m_heard;
    }

private:
    std::mutex m_mutex;
    std::vector<bool> m_heard;
};

void storePosition(double latitude, double longitude)
{
    ASSERT_EQ(regSetStringBytes(KivoSettings::RegistryKey, NightModeManager::StoredLatitudeValue, &latitude, 8), 0);
    ASSERT_EQ(regSetStringBytes(KivoSettings::RegistryKey, NightModeManager::StoredLongitudeValue, &longitude, 8), 0);
}

double storedDegrees(const wchar_t* name)
{
    unsigned char bytes[16] {};
    DWORD size = sizeof bytes;
    EXPECT_EQ(regQueryStringBytes(KivoSettings::RegistryKey, name, bytes, &size), 0);
    EXPECT_EQ(size, 8u);
    double value = 0;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

// A device in Stockholm's zone whose GPS has no source (no fix) unless a test chooses one; the tick counter is
// fixed so that runs are called by hand at chosen ticks.
class NightModeTest : public ::testing::Test {
protected:
    static constexpr DWORD StartTick = 5000000;

    void SetUp() override
    {
        setenv("TZ", "Europe/Stockholm", 1);
        ASSERT_EQ(runDeviceTool({ "init", m_device.root().string() }), 0);
        setTickCountForTest(true, StartTick);
    }
    void TearDown() override
    {
        delete m_manager;
        delete m_gps;
        m_power->release();
        setTickCountForTest(false, 0);
    }
    NightModeManager& manager()
    {
        GPSConfig config;
        config.maxHdop = 6.0f;
        m_gps = new GPS(m_power, config);
        m_manager = new NightModeManager(m_gps);
        m_manager->addListener(&m_listener);
        return *m_manager;
    }
    void setClock(const std::string& localTime) { ASSERT_EQ(runDeviceTool({ "clock", "set", localTime }), 0); }
    // One run at the given tick, as the job thread makes it.
    void runAt(DWORD tick)
    {
        setTickCountForTest(true, tick);
        bool stamp = true;
        EXPECT_EQ(m_manager->run(&stamp, nullptr), 0);
    }

    TempDevice m_device;
    ZanPowerControl* m_power = [] {
        auto* power = new ZanPowerControl();
        power->addRef();
        return power;
    }();
    GPS* m_gps = nullptr;
    NightModeManager* m_manager = nullptr;
    RecordingListener m_listener;
};

TEST_F(NightModeTest, NightFollowsTheDeviceClockAroundSunriseAndSunset)
{
    // Sun times 03:30 and 22:08 in Stockholm on midsummer day.
    storePosition(59.3293, 18.0686);
    NightModeManager& night = manager();
    setClock("2026-06-21T03:29:00+02:00");
    runAt(StartTick);
    EXPECT_FALSE(night.isNight()) << "the first decision waits five minutes";
    runAt(StartTick + NightModeManager::DecisionIntervalMs - 1);
    EXPECT_TRUE(m_listener.heard().empty());

    struct Step {
        const char* localTime;
        bool night;
    };
    const Step steps[] = {
        { "2026-06-21T03:29:59+02:00", true },
        { "2026-06-21T03:30:00+02:00", false },
        { "2026-06-21T12:45:00+02:00", false },
        { "2026-06-21T22:08:59+02:00", false },
        { "2026-06-21T22:09:00+02:00", true },
    };
    DWORD tick = StartTick;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.localTime);
        setClock(step.localTime);
        tick += NightModeManager::DecisionIntervalMs;
        runAt(tick);
        EXPECT_EQ(night.isNight(), step.night);
    }
    EXPECT_EQ(m_listener.heard(), (std::vector<bool> { true, false, true }));
}

TEST_F(NightModeTest, DayThatWrapsPastMidnightInTheZone)
{
    // Honolulu with the device in UTC: sunrise about 15:51, sunset about 05:16.
    setenv("TZ", "UTC", 1);
    storePosition(21.3069, -157.8583);
    NightModeManager& night = manager();
    setClock("2026-06-21T12:00:00Z");
    runAt(StartTick);
    runAt(StartTick + NightModeManager::DecisionIntervalMs);
    EXPECT_TRUE(night.isNight());
    setClock("2026-06-21T20:00:00Z");
    runAt(StartTick + 2 * NightModeManager::DecisionIntervalMs);
    EXPECT_FALSE(night.isNight());
    setClock("2026-06-21T04:00:00Z");
    runAt(StartTick + 3 * NightModeManager::DecisionIntervalMs);
    EXPECT_FALSE(night.isNight());
}

TEST_F(NightModeTest, NightFollowsTheCarsPositionAtTheHourlyComputation)
{
    // Noon in Stockholm is 20:00 in Sydney, in the southern winter.
    storePosition(59.3293, 18.0686);
    setClock("2026-06-21T12:00:00+02:00");
    NightModeManager& night = manager();
    runAt(StartTick);
    runAt(StartTick + NightModeManager::DecisionIntervalMs);
    EXPECT_FALSE(night.isNight());

    storePosition(-33.8688, 151.2093);
    runAt(StartTick + NightModeManager::SunComputationIntervalMs - 1);
    EXPECT_FALSE(night.isNight()) << "the sun times were computed again before the hour was over";
    // The recomputation comes at the hour; the decision after it at its own pace.
    runAt(StartTick + NightModeManager::SunComputationIntervalMs);
    runAt(StartTick + NightModeManager::SunComputationIntervalMs + NightModeManager::DecisionIntervalMs);
    EXPECT_TRUE(night.isNight());
}

TEST_F(NightModeTest, PolarDayAndNightIgnoreTheClock)
{
    struct Case {
        const char* localTime;
        bool night;
    };
    for (const Case& polar :
        { Case { "2026-06-21T01:00:00+02:00", false }, Case { "2026-12-21T12:00:00+01:00", true } }) {
        SCOPED_TRACE(polar.localTime);
        storePosition(69.6492, 18.9553);
        setClock(polar.localTime);
        NightModeManager& night = manager();
        runAt(StartTick);
        runAt(StartTick + NightModeManager::DecisionIntervalMs);
        EXPECT_EQ(night.isNight(), polar.night);
        delete m_manager;
        delete m_gps;
        m_manager = nullptr;
        m_gps = nullptr;
    }
}

TEST_F(NightModeTest, ForceDayHoldsForFiveMinutes)
{
    storePosition(59.3293, 18.0686);
    setClock("2026-06-21T23:30:00+02:00");
    NightModeManager& night = manager();
    runAt(StartTick);
    runAt(StartTick + NightModeManager::DecisionIntervalMs);
    ASSERT_TRUE(night.isNight());

    DWORD tapTick = StartTick + NightModeManager::DecisionIntervalMs + 20000;
    setTickCountForTest(true, tapTick);
    night.forceDay();
    EXPECT_FALSE(night.isNight());
    runAt(tapTick + NightModeManager::DecisionIntervalMs - 1);
    EXPECT_FALSE(night.isNight()) << "a decision came before the tap's five minutes were over";
    runAt(tapTick + NightModeManager::DecisionIntervalMs);
    EXPECT_TRUE(night.isNight());
    // Forcing day tells the listeners also when it is day already.
    night.forceDay();
    night.forceDay();
    EXPECT_EQ(m_listener.heard(), (std::vector<bool> { true, false, true, false, false }));
}

TEST_F(NightModeTest, DecisionsKeepTheirPaceAcrossTheTickCounterWrap)
{
    storePosition(59.3293, 18.0686);
    setClock("2026-06-21T23:30:00+02:00");
    NightModeManager& night = manager();
    DWORD nearWrap = 0xFFFFFFFFu - 1000u;
    runAt(nearWrap);
    runAt(nearWrap + 1);
    EXPECT_FALSE(night.isNight()) << "the wrapped next decision was taken as past";
    runAt(nearWrap + NightModeManager::DecisionIntervalMs);
    EXPECT_TRUE(night.isNight());
}

TEST_F(NightModeTest, WithoutFixOrStoredPositionTheGpsStaysStartedUntilOneIsStored)
{
    NightModeManager& night = manager();
    setClock("2026-06-21T23:30:00+02:00");
    runAt(StartTick);
    runAt(StartTick + NightModeManager::DecisionIntervalMs);
    EXPECT_FALSE(night.isNight()) << "decided without sun times";
    EXPECT_TRUE(m_gps->isRunning()) << "the GPS start was given up before a position was found";

    // A stored value that is not 8 bytes long does not count.
    double latitude = 59.3293;
    ASSERT_EQ(regSetStringBytes(KivoSettings::RegistryKey, NightModeManager::StoredLatitudeValue, &latitude, 4), 0);
    double longitude = 18.0686;
    ASSERT_EQ(regSetStringBytes(KivoSettings::RegistryKey, NightModeManager::StoredLongitudeValue, &longitude, 8), 0);
    runAt(StartTick + 2 * NightModeManager::DecisionIntervalMs);
    EXPECT_TRUE(m_gps->isRunning());

    // A restart without a fix: the position stored before is used, and the GPS start is given back.
    storePosition(59.3293, 18.0686);
    DWORD computed = StartTick + 3 * NightModeManager::DecisionIntervalMs;
    runAt(computed);
    EXPECT_FALSE(m_gps->isRunning());
    runAt(computed + NightModeManager::DecisionIntervalMs);
    EXPECT_TRUE(night.isNight());
}

TEST_F(NightModeTest, FixPositionIsStoredAsRawLittleEndianDoubles)
{
    ASSERT_EQ(runDeviceTool({ "gps", "fix", "51.5074", "-0.1278" }), 0);
    NightModeManager& night = manager();
    // Wait for the fix through a start of the test's own, so that the run finds it.
    ASSERT_EQ(m_gps->start(), 0);
    double latitude = 0;
    double longitude = 0;
    float speed = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (FAILED(m_gps->getPosition(&latitude, &longitude, &speed)) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    runAt(StartTick);
    EXPECT_NEAR(storedDegrees(NightModeManager::StoredLatitudeValue), 51.5074, 1e-6);
    EXPECT_NEAR(storedDegrees(NightModeManager::StoredLongitudeValue), -0.1278, 1e-6);
    m_gps->stop();
    EXPECT_FALSE(m_gps->isRunning()) << "the manager kept its GPS start after computing";
    (void)night;
}

// A job that wakes the shared job thread and ends at once.
class WakeJob : public IBackgroundJob {
public:
    HRESULT run(bool*, BackgroundMgr::JobHelper*) override
    {
        delete this;
        return kBackgroundJobFinished;
    }
};

TEST_F(NightModeTest, EnabledJobDecidesOnTheJobThreadAndDisablingTellsDayOnce)
{
    storePosition(59.3293, 18.0686);
    setClock("2026-06-21T23:30:00+02:00");
    NightModeManager& night = manager();
    night.setEnabled(true);
    ASSERT_TRUE(night.isEnabled());
    // The first run computes the sun times, a run five minutes after it decides. The job thread is woken with
    // the tick moved on each time, whichever run it is at.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    DWORD tick = StartTick;
    while (!night.isNight() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        tick += NightModeManager::DecisionIntervalMs + NightModeManager::RunIntervalMs;
        setTickCountForTest(true, tick);
        submitJob(0, new WakeJob, 0, 0);
    }
    ASSERT_TRUE(night.isNight());
    EXPECT_FALSE(m_gps->isRunning()) << "the GPS start was kept after the sun times were computed";

    night.setEnabled(false);
    EXPECT_FALSE(night.isEnabled());
    EXPECT_FALSE(night.isNight());
    night.setEnabled(false);
    EXPECT_EQ(m_listener.heard(), (std::vector<bool> { true, false }));
}

TEST_F(NightModeTest, DeletingAnEnabledManagerAfterTheJobThreadWentAwayDeletesItOnce)
{
    storePosition(59.3293, 18.0686);
    NightModeManager& night = manager();
    night.setEnabled(true);
    ASSERT_TRUE(night.isEnabled());
    // The job managers go first at shutdown and cancel the queued job; the owner deletes the manager after.
    shutdownBackgroundJobs();
    delete m_manager;
    m_manager = nullptr;
    EXPECT_FALSE(m_gps->isRunning());
}

} // namespace

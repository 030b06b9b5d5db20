/*
 * Drives the manual and automatic GPS loggers through simulated trips and checks their states, the
 * logs they write and their statistics. The test hands one record to a fake receiver, the GPS
 * reader thread fetches it and calls its listeners in turn, and the logger updates its state and
 * its log. A counter that joined after the logger then releases the test thread, so the checks see
 * the logger's finished work. Wall clock and tick count stand still until a test advances them,
 * which makes time-outs and log ids exact. After a logger's start, follow must run before the
 * first fix.
 */
#include "services/location/GPSAutoLogger.h"
#include "services/location/GPSManualLogger.h"

#include "framework/base/InstallFolder.h"
#include "framework/host/ZanPowerControl.h"
#include "services/location/DriveLogStore.h"
#include "support/TempDevice.h"

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <gtest/gtest.h>
#include <mutex>
#include <platform/kernel.h>
#include <platform/time.h>
#include <thread>
#include <utility>
#include <vector>

using velmora::platform::setNowForTest;
using velmora::platform::setTickCountForTest;
using velmora::test::TempDevice;

namespace {

// A log's id is the second in which it was opened, so this is also the id and folder name expected
// of a log opened before the clock is advanced.
constexpr std::int32_t kStartSeconds = 1700000000;
// Latitude, longitude and dilution come and go together: fix sets all three or none.
constexpr DWORD kFixBits = GPS_VALID_LATITUDE | GPS_VALID_LONGITUDE | GPS_VALID_HORIZONTAL_DILUTION_OF_PRECISION;
// About one metre of latitude.
constexpr double kMetre = 1.0 / 111195.0;

// FILETIME counts 100 ns steps from 1601, so the Unix second is moved by the seconds between 1601
// and 1970 and then multiplied by ten million. 1700000000 becomes 13344473600 and then
// 133444736000000000, which needs 64 bits; the casts keep its low and high halves.
void setNow(std::int32_t seconds)
{
    std::uint64_t ticks = (static_cast<std::uint64_t>(seconds) + 11644473600ULL) * 10000000ULL;
    setNowForTest(true, FILETIME { static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32) });
}

// The smallest speed in knots that the GPS turns into at least kmh km/h (its factor is a 32-bit float).
float knotsFor(float kmh)
{
    // Zero must leave here: nextafter(0, 0) is 0 again, so the second loop below would never end.
    if (kmh <= 0) return 0;
    // The division may land on either side of the wanted value. The first loop climbs until the
    // product reaches kmh, the second steps back while the next smaller float still reaches it, so
    // knotsFor(20) does not fall just short of a 20 km/h threshold.
    float knots = kmh / 1.852f;
    while (knots * 1.852f < kmh) knots = std::nextafter(knots, 1000.0f);
    while (std::nextafter(knots, 0.0f) * 1.852f >= kmh) knots = std::nextafter(knots, 0.0f);
    return knots;
}

// A receiver driven by the test: each deliver hands the reader one new record.
class TestReceiver : public IGPSDevice {
public:
    // Keeping the event is what lets waitOpen return and deliver wake the reader.
    bool open(HANDLE newDataEvent, HANDLE, LPCWSTR, DWORD) override
    {
        std::lock_guard lock(m_mutex);
        m_event = newDataEvent;
        m_changed.notify_all();
        return true;
    }
    DWORD close() override
    {
        std::lock_guard lock(m_mutex);
        m_event = nullptr;
        return 0;
    }
    // Ignores its last two arguments and hands out the same record until the next deliver replaces
    // it.
    DWORD getPosition(GPS_POSITION* position, DWORD, DWORD) override
    {
        std::lock_guard lock(m_mutex);
        *position = m_record;
        return 0;
    }
    DWORD getDeviceState(GPS_DEVICE*) override { return 0; }

    // Gives up after 20 seconds, so a reader that never opens the receiver fails the test instead
    // of hanging it.
    bool waitOpen()
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(20), [this] { return m_event != nullptr; });
    }
    // There is one record slot, so a second deliver before the reader has fetched the first would
    // overwrite it; fix therefore waits for its update. The lock keeps close from clearing the
    // event between storing the record and signalling.
    void deliver(const GPS_POSITION& record)
    {
        std::lock_guard lock(m_mutex);
        m_record = record;
        SetEvent(m_event);
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    HANDLE m_event = nullptr;
    GPS_POSITION m_record {};
};

// Joins the GPS after the logger, so its count says when the logger has seen an update.
class UpdateCounter : public IGPSStateListener {
public:
    int onGPSUpdate() override
    {
        std::lock_guard lock(m_mutex);
        ++m_updates;
        m_changed.notify_all();
        // A result of 1 keeps the listener joined; 0 would take it off the list.
        return 1;
    }
    // Compares with the total since the counter was made, not with the updates since the last
    // wait, so one that arrives before the wait begins still counts.
    bool waitFor(int updates)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(20), [&] { return m_updates >= updates; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_updates = 0;
};

// Keeps the new state first and the old one second, so { 3, 2 } reads as a change from 2 to 3. The
// lock is needed because changes come both from start and stop on the test thread and from updates
// on the reader thread.
class StateRecorder : public IGPSLoggerStateListener {
public:
    void onLoggerStateChanged(int newState, int oldState) override
    {
        std::lock_guard lock(m_mutex);
        m_changes.emplace_back(newState, oldState);
    }
    std::vector<std::pair<int, int>> changes()
    {
        std::lock_guard lock(m_mutex);
        return m_changes;
    }

private:
    std::mutex m_mutex;
    std::vector<std::pair<int, int>> m_changes;
};

// A GPS over the test receiver with the default limits, a fixed clock and tick, and the program folder of a
// throw-away device.
class GPSLoggerTest : public ::testing::Test {
protected:
    // Once: the web jobs of an earlier case may still read it on the job thread.
    static void SetUpTestSuite() { InstallFolder::instance()->setFolder(L"\\Program Files\\Velmora\\"); }
    void SetUp() override
    {
        std::filesystem::create_directories(m_device.root() / "Program Files/Velmora");
        setNow(kStartSeconds);
        setTickCountForTest(true, m_tick);
        // The fixture holds this reference until TearDown, which lets go of the GPS first.
        m_power->addRef();
        GPSConfig config;
        config.maxHdop = 6;
        config.deadzoneKm = 0.006;
        config.startSpeedKmh = 20;
        config.startTimeoutMs = 1000;
        config.stopSpeedKmh = 5;
        config.stopTimeoutMs = 300000;
        // Handed to the GPS and not deleted here; the plain pointer serves to deliver records
        // while the GPS lives.
        m_receiver = new TestReceiver;
        m_gps = new GPS(m_power, config, m_receiver);
    }
    void TearDown() override
    {
        m_gps = nullptr;
        m_power->release();
        setTickCountForTest(false, 0);
    }

    // Starts the counter behind the logger that has just joined.
    void follow()
    {
        // Before the receiver is open there is no event to signal, and a delivered record would
        // wake nobody.
        ASSERT_TRUE(m_receiver->waitOpen());
        // A logger that starts after the counter has joined would be called behind it, so the
        // counter leaves and joins again at the end of the list.
        m_gps->removeStateListener(&m_counter);
        m_gps->addStateListener(&m_counter);
    }
    // One update at north offset metres from the start, at kmh, and waits until the logger has seen it.
    void fix(double metresNorth, float kmh, bool usable = true)
    {
        GPS_POSITION record {};
        record.dwValidFields = (usable ? kFixBits : 0) | GPS_VALID_SPEED;
        record.dblLatitude = 48.0 + metresNorth * kMetre;
        record.dblLongitude = 11.0;
        record.flSpeed = knotsFor(kmh);
        record.flHorizontalDilutionOfPrecision = 1.2f;
        m_receiver->deliver(record);
        // Both totals grow by one per fix. A time-out here ends fix alone, because the assertion
        // returns from this function and not from the test body.
        ASSERT_TRUE(m_counter.waitFor(++m_updates));
    }
    // Clock and tick move separately because log ids, point times and elapsed time follow the
    // clock, while the start time-out follows the tick.
    void advance(std::int32_t seconds, DWORD ms)
    {
        m_now += seconds;
        setNow(m_now);
        m_tick += ms;
        setTickCountForTest(true, m_tick);
    }
    std::filesystem::path logsFolder() const { return m_device.root() / "Program Files/Velmora/logs"; }
    std::vector<TrackPoint> points(std::int32_t id)
    {
        std::vector<TrackPoint> read;
        EXPECT_EQ(readDriveLogPoints(id, &read, 1000), S_OK);
        return read;
    }

    TempDevice m_device;
    ZanPowerControl* m_power = new ZanPowerControl();
    TestReceiver* m_receiver = nullptr;
    RefPtr<GPS> m_gps;
    UpdateCounter m_counter;
    StateRecorder m_states;
    int m_updates = 0;
    std::int32_t m_now = kStartSeconds;
    DWORD m_tick = 0xFFFFF000u; // wraps during the drives
};

} // namespace

TEST_F(GPSLoggerTest, ManualLoggerRecordsBeyondTheDeadZoneAndClosesAtStop)
{
    GPSManualLogger logger(m_gps, &m_states);
    std::int32_t id = 0;
    EXPECT_EQ(logger.getLogId(&id), E_FAIL);
    ASSERT_TRUE(logger.start());
    EXPECT_FALSE(logger.start()) << "already waiting for a fix";
    follow();
    // An update without a position leaves the logger waiting in state 2; the next usable one opens
    // the log and leads to state 3.
    fix(0, 0, false);
    EXPECT_EQ(logger.getState(), 2);
    fix(0, 30);
    ASSERT_EQ(logger.getState(), 3);
    EXPECT_FALSE(logger.start());
    ASSERT_EQ(logger.getLogId(&id), S_OK);
    EXPECT_EQ(id, kStartSeconds);
    std::vector<TrackPoint> whileRecording;
    EXPECT_EQ(readDriveLogPoints(id, &whileRecording, 50), DRIVELOG_E_HANDLE) << "held without sharing while recording";

    // The dead zone is measured from the last recorded point: 4 m is 0.004 km, below 0.006, and is
    // dropped, 7 m is recorded, and 20 m lies 13 m further on and is recorded too.
    advance(1, 1000);
    fix(4, 30); // inside the 6 m dead zone
    advance(1, 1000);
    fix(7, 30);
    advance(1, 1000);
    // Losing the fix leads to state 5 but keeps the log open, so the next usable fix continues the
    // same log.
    fix(7, 30, false);
    EXPECT_EQ(logger.getState(), 5);
    advance(1, 1000);
    fix(20, 30);
    EXPECT_EQ(logger.getState(), 3);

    logger.stop();
    EXPECT_EQ(logger.getState(), 1);
    // The logger held the one start on this GPS, so giving it back ends the reader.
    EXPECT_FALSE(m_gps->isRunning());
    std::vector<TrackPoint> recorded = points(id);
    ASSERT_EQ(recorded.size(), 3u);
    // Distances add up along the recorded points: 0, then 7 m, then 7 + 13 m. Seconds 1 and 3 are
    // absent because their updates were not recorded.
    EXPECT_EQ(recorded[0].distanceKm, 0);
    EXPECT_EQ(recorded[0].time, kStartSeconds);
    EXPECT_NEAR(recorded[1].distanceKm, 0.007, 0.0002);
    EXPECT_EQ(recorded[1].time, kStartSeconds + 2);
    EXPECT_NEAR(recorded[2].distanceKm, 0.020, 0.0002);
    EXPECT_EQ(recorded[2].time, kStartSeconds + 4);
    EXPECT_EQ(m_states.changes(), (std::vector<std::pair<int, int>> { { 2, 0 }, { 3, 2 }, { 5, 3 }, { 3, 5 }, { 1, 3 } }));
    EXPECT_EQ(logger.getLogId(&id), E_FAIL);

    // A stopped logger starts again; a stop before the first fix leaves no log.
    ASSERT_TRUE(logger.start());
    logger.stop();
    EXPECT_EQ(logger.getState(), 1);
    std::vector<DriveLogListEntry> logs;
    listDriveLogs(&logs);
    EXPECT_EQ(logs.size(), 1u);
}

TEST_F(GPSLoggerTest, OpeningTakesTheNextFreeSecondAndFiveTakenOnesFail)
{
    // A folder named after the current second makes that id taken, so the logger moves on to
    // 1700000001.
    std::filesystem::create_directories(logsFolder() / std::to_string(kStartSeconds));
    {
        GPSManualLogger logger(m_gps, nullptr);
        ASSERT_TRUE(logger.start());
        follow();
        fix(0, 30);
        std::int32_t id = 0;
        ASSERT_EQ(logger.getLogId(&id), S_OK);
        EXPECT_EQ(id, kStartSeconds + 1);
        logger.stop();
    }
    // Together with the folder left by the first log, seconds 0 to 4 are now taken. Those are the
    // five ids tried; the last check shows that second 5 was not used.
    for (int i = 2; i < 5; ++i) std::filesystem::create_directories(logsFolder() / std::to_string(kStartSeconds + i));
    // The test holds a GPS start of its own, which the logger's failure must not take away.
    ASSERT_EQ(m_gps->start(), S_OK);
    GPSManualLogger logger(m_gps, &m_states);
    ASSERT_TRUE(logger.start());
    follow();
    fix(0, 30);
    // The log is opened at the first usable fix, so the failure shows here as a change from 2 to 1
    // and not in the result of start.
    EXPECT_EQ(logger.getState(), 1);
    EXPECT_EQ(m_states.changes(), (std::vector<std::pair<int, int>> { { 2, 0 }, { 1, 2 } }));
    fix(10, 30);
    EXPECT_EQ(logger.getState(), 1) << "it left the listeners";
    // The failed logger has already given back its own start, so this stop must not take away
    // another one.
    logger.stop();
    EXPECT_TRUE(m_gps->isRunning());
    m_gps->stop();
    EXPECT_FALSE(m_gps->isRunning());
    EXPECT_FALSE(std::filesystem::exists(logsFolder() / std::to_string(kStartSeconds + 5)));
}

TEST_F(GPSLoggerTest, AutoLoggerStartsAtTheStartSpeedAndLosingTheFixWhileStartingDiscardsTheLog)
{
    GPSAutoLogger logger(m_gps, &m_states);
    ASSERT_TRUE(logger.start());
    EXPECT_FALSE(logger.start());
    follow();
    // 19 km/h is below the start speed of 20 and leaves nothing on disk; exactly 20 is enough to
    // open the log.
    fix(0, 19);
    EXPECT_EQ(logger.getState(), 1);
    EXPECT_FALSE(std::filesystem::exists(logsFolder() / std::to_string(kStartSeconds)));
    fix(0, 20);
    ASSERT_EQ(logger.getState(), 2);
    std::filesystem::path folder = logsFolder() / std::to_string(kStartSeconds);
    // This size is the reference: finding it unchanged after the slow fix shows that no point was
    // added.
    EXPECT_EQ(std::filesystem::file_size(folder / "log.dat"), 32u);
    advance(0, 500);
    fix(10, 19); // too slow: neither recorded nor counted
    EXPECT_EQ(std::filesystem::file_size(folder / "log.dat"), 32u);
    fix(10, 25, false);
    EXPECT_EQ(logger.getState(), 1);
    EXPECT_FALSE(std::filesystem::exists(folder));
    EXPECT_EQ(m_states.changes(), (std::vector<std::pair<int, int>> { { 1, 0 }, { 2, 1 }, { 1, 2 } }));

    // Stopping while a start is being confirmed throws the half-made log away and gives back the GPS.
    advance(5, 1000);
    fix(0, 40);
    ASSERT_EQ(logger.getState(), 2);
    logger.stop();
    EXPECT_EQ(logger.getState(), 1);
    EXPECT_FALSE(std::filesystem::exists(logsFolder() / std::to_string(kStartSeconds + 5)));
    EXPECT_FALSE(m_gps->isRunning());
    logger.stop();
    EXPECT_FALSE(logger.start()) << "a stopped automatic logger is not started again";
}

TEST_F(GPSLoggerTest, AutoLoggerHoldsBackStandingPointsAndClosesAfterTheStopTimeout)
{
    GPSAutoLogger logger(m_gps, &m_states);
    ASSERT_TRUE(logger.start());
    follow();
    fix(0, 30);
    // The start time-out runs from the first fast fix: 600 ms is short of 1000, and 600 + 400
    // reaches it exactly.
    advance(1, 600);
    fix(10, 30);
    EXPECT_EQ(logger.getState(), 2);
    advance(1, 400);
    fix(20, 30);
    ASSERT_EQ(logger.getState(), 3) << "confirmed after the start time-out";
    advance(1, 1000);
    // The first point below 5 km/h is still written, while the slow ones after it are held back.
    fix(30, 4); // recorded, then stopping
    EXPECT_EQ(logger.getState(), 4);
    advance(1, 1000);
    fix(40, 3); // pending
    advance(1, 1000);
    fix(40, 3, false);
    EXPECT_EQ(logger.getState(), 5);
    std::int32_t id = 0;
    ASSERT_EQ(logger.getLogId(&id), S_OK);
    // The tick began 4096 ms before its wrap and has now moved 5000 ms, so it wraps to 904 while
    // the fix is lost.
    advance(1, 1000);
    fix(50, 6); // moving again: the pending point is written
    EXPECT_EQ(logger.getState(), 3);

    advance(1, 1000);
    fix(60, 2);
    EXPECT_EQ(logger.getState(), 4);
    // The stop time-out of 300000 ms runs from the fix at 60 m: 100000 + 199999 is 299999 and
    // keeps state 4, and one more millisecond closes the log.
    advance(100, 100000);
    fix(70, 2);
    advance(199, 199999);
    fix(80, 2);
    EXPECT_EQ(logger.getState(), 4);
    advance(1, 1);
    fix(90, 2);
    EXPECT_EQ(logger.getState(), 1) << "stood still for the stop time-out";
    EXPECT_EQ(logger.getLogId(&id), E_FAIL);

    // The points at 70, 80 and 90 m were held back and no moving fix followed, so the log ends at
    // 60 m.
    std::vector<TrackPoint> recorded = points(kStartSeconds);
    std::vector<int> metres;
    for (const TrackPoint& point : recorded) metres.push_back(static_cast<int>(std::lround((point.latitude - 48.0) / kMetre)));
    EXPECT_EQ(metres, (std::vector<int> { 0, 10, 20, 30, 40, 50, 60 }));
    EXPECT_NEAR(recorded.back().distanceKm, 0.060, 0.0005);
    EXPECT_EQ(m_states.changes(),
        (std::vector<std::pair<int, int>> {
            { 1, 0 }, { 2, 1 }, { 3, 2 }, { 4, 3 }, { 5, 4 }, { 3, 5 }, { 4, 3 }, { 1, 4 } }));

    // Armed again: the next drive opens a new log.
    advance(10, 1000);
    // Unlike stop, the time-out leaves the logger joined to the GPS, so this fix reaches it
    // without a new start or follow.
    fix(0, 50);
    EXPECT_EQ(logger.getState(), 2);
    logger.stop();
}

TEST_F(GPSLoggerTest, StatisticsFollowTheDriveInKilometresOrMiles)
{
    GPSManualLogger logger(m_gps, nullptr);
    EXPECT_EQ(logger.getElapsedSeconds(), 0);
    EXPECT_EQ(logger.getAverageSpeed(), 0);
    ASSERT_TRUE(logger.start());
    follow();
    fix(0, 50);
    EXPECT_EQ(logger.getAverageSpeed(), 0) << "less than a second";
    advance(3600, 3600000);
    // The factor replaces the rounded 111195 metres per degree in kMetre with a finer value, so
    // the step is 36 km. Over 3600 s that is 36 km/h, or 36 * 0.6214 = 22.37 miles per hour.
    fix(36000 * 111195.0 / 111194.9266, 50);
    EXPECT_EQ(logger.getElapsedSeconds(), 3600);
    double km = logger.getDistance();
    EXPECT_NEAR(km, 36.0, 0.05);
    EXPECT_NEAR(logger.getAverageSpeed(), km, 0.01);
    m_gps->setUseMiles(true);
    EXPECT_NEAR(logger.getDistance(), km * 0.621371192, 1e-9);
    EXPECT_NEAR(logger.getAverageSpeed(), 22.37, 0.05);
    // The tick stays and no update arrives, so the extra 10 seconds show that elapsed time is
    // worked out from the clock when asked.
    advance(10, 0);
    EXPECT_EQ(logger.getElapsedSeconds(), 3610);
    logger.stop();
}

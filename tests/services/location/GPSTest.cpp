/*
 * Checks the GPS service from start to stop against the platform's driver, with a device tool
 * choosing what that driver reports. A test picks a replayed log or a fixed position, makes a GPS,
 * adds listeners and starts it; a reader thread then calls the listeners, which may query or even
 * stop the GPS from inside the call. Listeners count their calls, and the test waits on that count
 * before it checks results. They live in the test body while the GPS belongs to the fixture, so a
 * test stops the reader before it returns. The distance formula is checked without a device.
 */
#include "services/location/GPS.h"

#include "framework/host/ZanPowerControl.h"
#include "platform/gps/NmeaText.h"
#include "services/location/GPSIntermediateDriver.h"
#include "support/TempDevice.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using velmora::test::nmeaSentence;
using velmora::test::runDeviceTool;
using velmora::test::TempDevice;

namespace {

const std::string s_driveLog = std::string(VELMORA_GPS_FIXTURES) + "/drive.nmea";

GPSConfig configWithMaxHdop(float maxHdop)
{
    GPSConfig config;
    config.maxHdop = maxHdop;
    return config;
}

// A device with its state folder and a GPS on it, as the application object makes it.
class GPSTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(runDeviceTool({ "init", m_device.root().string() }), 0); }
    void TearDown() override
    {
        // The GPS goes first because it was built on the power object, whose reference is held
        // until after that.
        delete m_gps;
        m_power->release();
    }
    void choose(const std::vector<std::string>& words) { ASSERT_EQ(runDeviceTool(words), 0); }
    // Turns the bodies into sentences, writes them as one log on the device and selects it for
    // replay. This must come before start, so that the reader opens the chosen log.
    void replay(const std::vector<std::string>& bodies)
    {
        std::string log;
        for (const std::string& body : bodies)
            log += nmeaSentence(body) + "\r\n";
        choose({ "gps", "replay", m_device.write("log.nmea", log).string(), "--speed", "50" });
    }
    // The fixture owns the result and TearDown deletes it. A test that needs a second GPS deletes
    // the first and clears m_gps before calling again, or the earlier object would be lost.
    GPS& makeGps(GPSConfig config, IGPSDevice* device = nullptr)
    {
        m_gps = device ? new GPS(m_power, config, device) : new GPS(m_power, config);
        return *m_gps;
    }

    TempDevice m_device;
    ZanPowerControl* m_power = [] {
        auto* power = new ZanPowerControl();
        power->addRef();
        return power;
    }();
    GPS* m_gps = nullptr;
};

// Counts the updates and runs a step on each; the reader thread calls it.
class Listener : public IGPSStateListener {
public:
    explicit Listener(std::function<int()> step = [] { return 1; })
        : m_step(std::move(step))
    {
    }
    // The step runs before the count goes up and outside the lock. When waitForCalls(n) returns,
    // the n-th step is therefore complete, and a step may call back into the GPS without holding
    // this mutex. The step's result decides whether the listener stays: 1 keeps it, 0 removes it.
    int onGPSUpdate() override
    {
        int result = m_step();
        std::lock_guard lock(m_mutex);
        ++m_calls;
        m_changed.notify_all();
        return result;
    }
    int calls()
    {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }
    bool waitForCalls(int count, std::chrono::seconds limit = std::chrono::seconds(10))
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, limit, [&] { return m_calls >= count; });
    }

private:
    std::function<int()> m_step;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_calls = 0;
};

TEST_F(GPSTest, ReplayReachesTheListenersWithEachFixInOrder)
{
    choose({ "gps", "replay", s_driveLog, "--speed", "50" });
    GPS& gps = makeGps(configWithMaxHdop(5));
    struct Seen {
        HRESULT result;
        double latitude;
        float kmh;
    };
    // Filled on the reader thread without a lock of its own; the test reads it after waiting for
    // the fourth call and stopping the reader.
    std::vector<Seen> seen;
    Listener listener([&] {
        // Starting from zeros makes it visible later that a failed query has not written to its
        // outputs.
        Seen fix { 0, 0, 0 };
        fix.result = gps.getPosition(&fix.latitude, nullptr, &fix.kmh);
        seen.push_back(fix);
        return 1;
    });
    // Added twice on purpose: the second call must have no effect, or each fix would be seen twice
    // and the size check below would fail.
    gps.addStateListener(&listener);
    gps.addStateListener(&listener);
    ASSERT_EQ(gps.start(), S_OK);
    ASSERT_TRUE(listener.waitForCalls(4));
    gps.stop();
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].result, S_OK);
    // NMEA gives degrees and minutes, so 7.038 minutes become 7.038 / 60 degrees. The speed comes
    // in knots: 22.4 * 1.852 is about 41.48 km/h.
    EXPECT_NEAR(seen[0].latitude, 48 + 7.038 / 60, 1e-9);
    EXPECT_NEAR(seen[0].kmh, 22.4f * 1.852f, 1e-3);
    EXPECT_EQ(seen[1].result, S_OK);
    EXPECT_NEAR(seen[1].latitude, 48.12, 1e-9);
    EXPECT_EQ(seen[2].result, E_FAIL); // no position in that epoch: the outputs stay as they were
    EXPECT_EQ(seen[2].latitude, 0);
    EXPECT_EQ(seen[3].result, S_OK);
    // A southern latitude comes out negative.
    EXPECT_NEAR(seen[3].latitude, -(48 + 7.4 / 60), 1e-9);
    EXPECT_NEAR(seen[3].kmh, 5.0f * 1.852f, 1e-3);
    // The last fix stays readable after the stop.
    double latitude = 0;
    EXPECT_EQ(gps.getPosition(&latitude, nullptr, nullptr), S_OK);
    EXPECT_NEAR(latitude, -(48 + 7.4 / 60), 1e-9);
}

TEST_F(GPSTest, QueriesApplyTheLimitsAndUnits)
{
    const std::string time = "101010.00";
    // This sentence brings position and dilution but no speed; the other one brings position and
    // speed but no dilution. Leaving one out gives the cases with a missing value.
    auto gga = [&](const std::string& hdop) {
        return "GPGGA," + time + ",5230.000,N,01324.000,E,1,07," + hdop + ",34.0,M,,M,,";
    };
    const std::string rmc = "GPRMC," + time + ",A,5230.000,N,01324.000,E,010.0,045.0,191226,,";
    // Dilution is held between 1 and 50: 0.8 reads as 1, 70 as 50, and a missing value also as 50,
    // which is above the limit of 4 and so refuses the position. Speed does not depend on that
    // limit. 10 knots are 18.52 km/h or about 11.51 miles per hour.
    struct Case {
        const char* name;
        std::vector<std::string> bodies;
        bool useMiles;
        HRESULT position;
        float positionKmh;
        HRESULT speed;
        float speedValue;
        float hdop;
    } cases[] = {
        { "hdop at the limit", { rmc, gga("4.0") }, false, S_OK, 18.52f, S_OK, 18.52f, 4.0f },
        { "hdop above the limit", { rmc, gga("4.1") }, false, E_FAIL, 0, S_OK, 18.52f, 4.1f },
        { "no speed", { gga("0.8") }, false, S_OK, 0.0f, E_FAIL, 0, 1.0f },
        { "miles", { rmc, gga("70") }, true, E_FAIL, 0, S_OK, 11.507795f, 50.0f },
        { "no hdop", { rmc }, false, E_FAIL, 0, S_OK, 18.52f, 50.0f },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        replay(c.bodies);
        GPSConfig config = configWithMaxHdop(4);
        config.useMiles = c.useMiles;
        GPS& gps = makeGps(config);
        Listener listener;
        gps.addStateListener(&listener);
        ASSERT_EQ(gps.start(), S_OK);
        ASSERT_TRUE(listener.waitForCalls(1));
        gps.stop();
        // Values that no case produces, so an output left alone by a failed query can be told from
        // one that was written.
        double latitude = -1;
        float kmh = -1;
        EXPECT_EQ(gps.getPosition(&latitude, nullptr, &kmh), c.position);
        if (c.position == S_OK) {
            // 5230.000 means 52 degrees and 30 minutes, hence 52.5.
            EXPECT_DOUBLE_EQ(latitude, 52.5);
            EXPECT_NEAR(kmh, c.positionKmh, 1e-4);
        } else {
            EXPECT_EQ(latitude, -1);
        }
        float speed = -1;
        EXPECT_EQ(gps.getSpeed(&speed), c.speed);
        if (c.speed == S_OK) {
            EXPECT_NEAR(speed, c.speedValue, 1e-4);
        }
        EXPECT_FLOAT_EQ(gps.getHdop(), c.hdop);
        // The next round makes its own GPS; clearing the pointer keeps TearDown from deleting this
        // one again.
        delete m_gps;
        m_gps = nullptr;
    }
}

TEST_F(GPSTest, CountedStartsKeepOneReaderRunningAndAwake)
{
    choose({ "gps", "fix", "52.5", "13.4" });
    GPS& gps = makeGps(configWithMaxHdop(5));
    EXPECT_FALSE(gps.isRunning());
    EXPECT_FLOAT_EQ(gps.getHdop(), 50.0f);
    EXPECT_EQ(gps.start(), S_OK);
    EXPECT_EQ(gps.start(), S_OK);
    // Two starts less one stop leave a count of 1, so the same reader goes on.
    gps.stop();
    EXPECT_TRUE(gps.isRunning());
    EXPECT_TRUE(gps.wantsKeepAwake());
    Listener listener;
    gps.addStateListener(&listener);
    EXPECT_TRUE(listener.waitForCalls(1));
    gps.stop();
    EXPECT_FALSE(gps.isRunning());
    // One stop more than there were starts; it must leave the count at 0.
    gps.stop();
    EXPECT_FALSE(gps.isRunning());
    // The count did not go below 0: one start runs the reader again.
    int before = listener.calls();
    EXPECT_EQ(gps.start(), S_OK);
    EXPECT_TRUE(listener.waitForCalls(before + 1));
    gps.stop();
    EXPECT_FALSE(gps.isRunning());
}

TEST_F(GPSTest, ListenersMayLeaveAndStopTheReaderFromTheirCall)
{
    choose({ "gps", "fix", "52.5", "13.4" });
    GPS& gps = makeGps(configWithMaxHdop(5));
    Listener once([] { return 0; });
    Listener removed;
    // Joined ahead of the listener it removes, so the removal happens in the middle of a round and
    // must take effect before that listener's turn.
    Listener remover([&] {
        gps.removeStateListener(&removed);
        return 1;
    });
    std::atomic<bool> stopFromReader { true };
    Listener stopper([&] {
        // The exchange lets the first call alone stop the GPS; otherwise the reader started later
        // would be stopped as well.
        if (stopFromReader.exchange(false)) gps.stop();
        return 1;
    });
    for (IGPSStateListener* listener :
        std::initializer_list<IGPSStateListener*> { &once, &remover, &removed, &stopper })
        gps.addStateListener(listener);
    ASSERT_EQ(gps.start(), S_OK);
    // The stopper is last in the list and counts after its step, so by now the others have had
    // their turn and the stop has been made.
    ASSERT_TRUE(stopper.waitForCalls(1));
    EXPECT_EQ(once.calls(), 1);
    EXPECT_EQ(removed.calls(), 0);
    // Stopped from the reader itself: a new start waits for that reader and runs exactly one new one.
    ASSERT_EQ(gps.start(), S_OK);
    EXPECT_TRUE(gps.isRunning());
    ASSERT_TRUE(stopper.waitForCalls(2));
    EXPECT_EQ(once.calls(), 1);
    // At least 2 and not exactly 2, because the reader may begin further rounds before it is
    // stopped.
    EXPECT_GE(remover.calls(), 2);
    gps.stop();
    EXPECT_FALSE(gps.isRunning());
}

// The platform's driver, failing its first open as a driver may when the receiver is missing.
class FirstOpenFails : public GPSIntermediateDriver {
public:
    bool open(HANDLE newDataEvent, HANDLE stateEvent, LPCWSTR deviceName, DWORD flags) override
    {
        // The counter is atomic because the opens come from reader threads. The first call fails
        // without reaching the driver; later ones pass through.
        if (m_opens++ == 0) return false;
        return GPSIntermediateDriver::open(newDataEvent, stateEvent, deviceName, flags);
    }

private:
    std::atomic<int> m_opens { 0 };
};

TEST_F(GPSTest, AFailedOpenLeavesNoStopSignalForTheNextReader)
{
    choose({ "gps", "fix", "52.5", "13.4" });
    GPS& gps = makeGps(configWithMaxHdop(5), new FirstOpenFails());
    Listener listener;
    gps.addStateListener(&listener);
    // The start itself succeeds, as the receiver is opened on the reader thread; the failure shows
    // in the missing updates.
    ASSERT_EQ(gps.start(), S_OK);
    EXPECT_FALSE(listener.waitForCalls(1, std::chrono::seconds(2)));
    EXPECT_EQ(gps.getPosition(nullptr, nullptr, nullptr), E_FAIL);
    // This stop meets a reader that failed to open. A stop signal left standing from it would end
    // the next reader early, so the test then asks for two updates and not just one.
    gps.stop();
    ASSERT_EQ(gps.start(), S_OK);
    EXPECT_TRUE(listener.waitForCalls(2));
    gps.stop();
}

TEST(GPSDistance, IsTheHaversineDistance)
{
    // One degree along the equator is about 111.2 km. The other cases are the same point twice,
    // half the globe, which is pi * 6371 or about 20015.1 km, and a pair of places measured in
    // both directions.
    EXPECT_NEAR(GPS::distanceKm(0, 0, 0, 1), 111.2, 0.05);
    EXPECT_NEAR(GPS::distanceKm(52.5, 13.4, 52.5, 13.4), 0.0, 1e-9);
    EXPECT_NEAR(GPS::distanceKm(0, 0, 0, 180), 20015.1, 1.0);
    EXPECT_NEAR(
        GPS::distanceKm(48.1173, 11.5167, 52.52, 13.405), GPS::distanceKm(52.52, 13.405, 48.1173, 11.5167), 1e-9);
}

} // namespace

// Drives recorded end to end: the GPS reader over the platform's driver (NMEA replay, real gpsd), the loggers
// writing "logs\<id>\log.dat", and at the stop the web jobs asking the loopback map service.
#include "services/location/GPSAutoLogger.h"
#include "services/location/GPSManualLogger.h"

#include "framework/base/BackgroundMgrRegistry.h"
#include "framework/base/InstallFolder.h"
#include "framework/base/RegistryAccess.h"
#include "framework/host/ZanPowerControl.h"
#include "platform/gps/NmeaText.h"
#include "services/device/KivoSettings.h"
#include "services/location/DriveLogObserverRegistry.h"
#include "services/location/DriveLogStore.h"
#include "support/ChildProcess.h"
#include "support/TempDevice.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <mutex>
#include <netinet/in.h>
#include <platform/files.h>
#include <platform/kernel.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using velmora::test::ChildProcess;
using velmora::test::nmeaSentence;
using velmora::test::runDeviceTool;
using velmora::test::TempDevice;

namespace {

const std::string s_demoDrive = std::string(VELMORA_SOURCE_DIR) + "/resources/demo/drive.nmea";
constexpr double kStartLatitude = 48.1616;
constexpr double kStartLongitude = 11.5860;
constexpr double kMetre = 1.0 / 111195.0;

// One fix a second: metres south of the start and the speed, as RMC and GGA sentences.
struct Epoch {
    double metresSouth;
    double kmh;
};

std::string nmeaAngle(double value, int degreeDigits)
{
    value = std::fabs(value);
    int degrees = static_cast<int>(value);
    char text[32];
    std::snprintf(text, sizeof text, "%0*d%07.4f", degreeDigits, degrees, (value - degrees) * 60);
    return text;
}

std::string nmeaDrive(const std::vector<Epoch>& epochs)
{
    std::string log;
    int second = 8 * 3600;
    for (const Epoch& epoch : epochs) {
        char stamp[32];
        std::snprintf(stamp, sizeof stamp, "%02d%02d%02d.00", second / 3600, second / 60 % 60, second % 60);
        std::string position = nmeaAngle(kStartLatitude - epoch.metresSouth * kMetre, 2) + ",N,"
            + nmeaAngle(kStartLongitude, 3) + ",E";
        char knots[32];
        std::snprintf(knots, sizeof knots, "%.2f", epoch.kmh / 1.852);
        log += nmeaSentence("GPRMC," + std::string(stamp) + ",A," + position + "," + knots + ",180.0,120626,,,A") + "\r\n";
        log += nmeaSentence("GPGGA," + std::string(stamp) + "," + position + ",1,08,0.9,519.0,M,47.0,M,,") + "\r\n";
        log += nmeaSentence("GPGSA,A,3,02,05,07,09,13,16,20,27,,,,,1.6,0.9,1.2") + "\r\n";
        // The satellites in view: gpsd reports the dilution of precision only once it knows them.
        log += nmeaSentence("GPGSV,2,1,08,02,40,083,46,05,17,308,41,07,07,344,39,09,22,228,45") + "\r\n";
        log += nmeaSentence("GPGSV,2,2,08,13,30,120,40,16,50,200,42,20,10,020,35,27,60,270,44") + "\r\n";
        ++second;
    }
    return log;
}

// Standing, driving south at kmh for moving fixes, standing again.
std::vector<Epoch> stopGoStop(int before, int moving, double kmh, int after)
{
    std::vector<Epoch> epochs(before, Epoch { 0, 0 });
    double metres = 0;
    for (int i = 0; i < moving; ++i) {
        metres += kmh / 3.6;
        epochs.push_back({ metres, kmh });
    }
    epochs.insert(epochs.end(), after, Epoch { metres, 0 });
    return epochs;
}

bool waitUntil(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(25))
{
    auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

double metresBetween(const TrackPoint& a, const TrackPoint& b)
{
    return GPS::distanceKm(a.latitude, a.longitude, b.latitude, b.longitude) * 1000;
}

class EventRecorder : public IDriveLogObserver {
public:
    void onDriveLogChanged(int, int event) override
    {
        std::lock_guard lock(m_mutex);
        m_events.push_back(event);
    }
    std::vector<int> events()
    {
        std::lock_guard lock(m_mutex);
        return m_events;
    }

private:
    std::mutex m_mutex;
    std::vector<int> m_events;
};

// Watches the log that a logger opens, from the moment it is opened.
class LogWatcher : public IGPSLoggerStateListener {
public:
    void onLoggerStateChanged(int newState, int oldState) override
    {
        std::lock_guard lock(m_mutex);
        m_states.push_back(newState);
        if (newState == 2 && oldState < 2 && m_logger && m_logger->getLogId(&m_logId) == S_OK)
            DriveLogObserverRegistry::subscribe(&m_recorder, m_logId);
    }
    std::vector<int> states()
    {
        std::lock_guard lock(m_mutex);
        return m_states;
    }
    std::int32_t logId()
    {
        std::lock_guard lock(m_mutex);
        return m_logId;
    }

    GPSLogger* m_logger = nullptr;
    EventRecorder m_recorder;

private:
    std::mutex m_mutex;
    std::vector<int> m_states;
    std::int32_t m_logId = 0;
};

// The loopback map service of the tests, knowing the two ends of the synthetic drives.
class GeoServer {
public:
    explicit GeoServer(const std::string& placesFile)
        : m_process({ std::string(VELMORA_TEST_BIN_DIR) + "/geoserver", "--places", placesFile })
    {
        m_port = m_process.readLine();
    }
    ~GeoServer()
    {
        m_process.kill();
        m_process.wait();
    }
    std::string url() const { return "http://127.0.0.1:" + m_port; }

private:
    ChildProcess m_process;
    std::string m_port;
};

// A device made as the product makes it, with the GPS configuration built from its settings.
class DriveRecordingTest : public ::testing::Test {
protected:
    // Once: the web jobs of an earlier case may still read it on the job thread.
    static void SetUpTestSuite() { InstallFolder::instance()->setFolder(L"\\Program Files\\Velmora\\"); }
    void SetUp() override
    {
        ASSERT_EQ(runDeviceTool({ "init", m_device.root().string() }), 0);
        DriveLogObserverRegistry::create();
        m_power->addRef();
    }
    void TearDown() override
    {
        m_gps = nullptr;
        KivoSettings::destroy();
        m_power->release();
    }

    void makeGps()
    {
        KivoSettings* settings = KivoSettings::instance();
        ASSERT_NE(settings, nullptr);
        GPSConfig config;
        config.maxHdop = settings->getMaxHdop();
        config.deadzoneKm = settings->getDeadzoneKm();
        config.startSpeedKmh = settings->getStartSpeedKmh();
        config.startTimeoutMs = settings->getStartTimeoutMs();
        config.stopSpeedKmh = settings->getStopSpeedKmh();
        config.stopTimeoutMs = settings->getStopTimeoutMs();
        config.useMiles = settings->getDistanceUnits() == 1 ? 1 : 0;
        m_gps = new GPS(m_power, config);
    }
    void replay(const std::string& file, int speed)
    {
        ASSERT_EQ(runDeviceTool({ "gps", "replay", file, "--speed", std::to_string(speed) }), 0);
    }
    std::string writeDrive(const std::vector<Epoch>& epochs)
    {
        return m_device.write("drive.nmea", nmeaDrive(epochs)).string();
    }
    // The GPS's fix is at the position and standing.
    bool gpsAt(double latitude, double longitude)
    {
        double lat = 0, lon = 0;
        float speed = 0;
        return m_gps->getPosition(&lat, &lon, &speed) == S_OK && std::fabs(lat - latitude) < 2e-5
            && std::fabs(lon - longitude) < 2e-5 && speed < 0.5f;
    }
    std::vector<DriveLogListEntry> logs()
    {
        std::vector<DriveLogListEntry> list;
        listDriveLogs(&list);
        return list;
    }
    std::vector<TrackPoint> points(std::int32_t id)
    {
        std::vector<TrackPoint> read;
        EXPECT_EQ(readDriveLogPoints(id, &read, 100000), S_OK);
        return read;
    }
    // A manual recording of the drive file, ending when the GPS stands at its last position.
    std::vector<TrackPoint> recordManually(double endLatitude, double endLongitude)
    {
        GPSManualLogger logger(m_gps, nullptr);
        EXPECT_TRUE(logger.start());
        bool ended = waitUntil([&] { return logger.getState() == 3 && gpsAt(endLatitude, endLongitude); });
        EXPECT_TRUE(ended) << "state " << logger.getState();
        std::int32_t id = 0;
        bool open = logger.getLogId(&id) == S_OK;
        EXPECT_TRUE(open) << "no log was opened";
        logger.stop();
        return open ? points(id) : std::vector<TrackPoint> {};
    }
    static void expectDeadZoneKept(const std::vector<TrackPoint>& recorded, double deadzoneMetres)
    {
        double sum = 0;
        for (size_t i = 1; i < recorded.size(); ++i) {
            double step = metresBetween(recorded[i - 1], recorded[i]);
            EXPECT_GT(step, deadzoneMetres) << "point " << i;
            sum += step;
            EXPECT_NEAR(recorded[i].distanceKm * 1000, sum, 0.5) << "point " << i;
            EXPECT_GE(recorded[i].time, recorded[i - 1].time);
        }
    }

    TempDevice m_device;
    ZanPowerControl* m_power = new ZanPowerControl();
    RefPtr<GPS> m_gps;
};

} // namespace

TEST_F(DriveRecordingTest, ManualLoggerRecordsTheDemoDriveWithTheDeadZone)
{
    makeGps();
    replay(s_demoDrive, 150);
    std::vector<TrackPoint> recorded = recordManually(48.1475, 11.5588);
    ASSERT_GE(recorded.size(), 50u);
    EXPECT_NEAR(recorded.front().latitude, 48.1616, 1e-4);
    EXPECT_NEAR(recorded.front().longitude, 11.5860, 1e-4);
    EXPECT_EQ(recorded.front().distanceKm, 0);
    EXPECT_NEAR(recorded.back().latitude, 48.1475, 1e-4);
    expectDeadZoneKept(recorded, 6);
    // The route through Munich is 3.7 km; fixes the reader merged shorten it a little at most.
    EXPECT_NEAR(recorded.back().distanceKm, 3.7, 0.15);

    std::vector<DriveLogListEntry> list = logs();
    ASSERT_EQ(list.size(), 1u);
    std::vector<TrackPoint> ends;
    ASSERT_EQ(readDriveLogEnds(list[0].id, &ends), S_OK);
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_EQ(ends[1].distanceKm, recorded.back().distanceKm);
}

TEST_F(DriveRecordingTest, AutoLoggerStartsAndStopsFromTheSpeedsAndTheJobsFetchAddressesAndMap)
{
    // Short time-outs, written before the configuration is built; the speeds keep their defaults (20 and 5).
    ASSERT_EQ(regSetDword(KivoSettings::RegistryKey, L"StartTimeoutMs", 300), ERROR_SUCCESS);
    ASSERT_EQ(regSetDword(KivoSettings::RegistryKey, L"StopTimeoutMs", 700), ERROR_SUCCESS);
    makeGps();
    std::string places = m_device.write("places.txt",
        "48.1616 11.5860 0.1 Leopoldstrasse 82, 80802 Munich\n"
        "48.1580 11.5860 0.1 Leopoldstrasse 50, 80802 Munich\n").string();
    GeoServer server(places);
    ASSERT_EQ(runDeviceTool({ "web", "host", server.url() }), 0);

    // 40 s at 36 km/h covers 400 m; the standing fixes at either end are below the start and stop speeds.
    replay(writeDrive(stopGoStop(5, 40, 36, 60)), 20);
    LogWatcher watcher;
    GPSAutoLogger logger(m_gps, &watcher);
    watcher.m_logger = &logger;
    ASSERT_TRUE(logger.start());
    ASSERT_TRUE(waitUntil([&] { return watcher.m_recorder.events().size() >= 3; }))
        << "events heard: " << watcher.m_recorder.events().size();
    EXPECT_EQ(logger.getState(), 1) << "armed again";
    std::vector<int> states = watcher.states();
    EXPECT_EQ(states, (std::vector<int> { 1, 2, 3, 4, 1 }));

    std::int32_t id = watcher.logId();
    std::vector<int> events = watcher.m_recorder.events();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0], 4) << "the departure while recording";
    std::sort(events.begin() + 1, events.end());
    EXPECT_EQ(events, (std::vector<int> { 4, 3, 5 }));
    std::wstring departure, destination;
    ASSERT_EQ(readDriveLogAddresses(id, &departure, &destination), S_OK);
    EXPECT_EQ(departure, L"Leopoldstrasse 82, 80802 Munich");
    EXPECT_EQ(destination, L"Leopoldstrasse 50, 80802 Munich");
    std::wstring map;
    bool exists = false;
    driveLogMapFile(id, &map, &exists);
    ASSERT_TRUE(exists);
    std::ifstream png(m_device.root() / "Program Files/Velmora/logs" / std::to_string(id) / "map.png", std::ios::binary);
    std::string signature(8, '\0');
    png.read(signature.data(), 8);
    EXPECT_EQ(signature, "\x89PNG\r\n\x1a\n");

    // Recorded from the first fast fix to the last one before the car stood; the standing fixes are not kept.
    std::vector<TrackPoint> recorded = points(id);
    ASSERT_GE(recorded.size(), 10u);
    EXPECT_LT(std::fabs(recorded.front().latitude - kStartLatitude) / kMetre, 25);
    EXPECT_LT(std::fabs(recorded.back().latitude - (kStartLatitude - 400 * kMetre)) / kMetre, 25);
    expectDeadZoneKept(recorded, 6);
    logger.stop();
    EXPECT_EQ(logs().size(), 1u);
}

namespace {

// A free loopback port, found by binding port 0.
int freePort()
{
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t size = sizeof address;
    getsockname(s, reinterpret_cast<sockaddr*>(&address), &size);
    close(s);
    return ntohs(address.sin_port);
}

} // namespace

TEST_F(DriveRecordingTest, TheSameDriveThroughGpsdRecordsAlike)
{
    if (access("/usr/sbin/gpsd", X_OK) != 0) GTEST_SKIP() << "gpsd is not installed";
    makeGps();
    std::vector<Epoch> epochs = stopGoStop(2, 40, 36, 6);
    replay(writeDrive(epochs), 20);
    std::vector<TrackPoint> replayed = recordManually(kStartLatitude - 400 * kMetre, kStartLongitude);
    ASSERT_GE(replayed.size(), 10u);

    // gpsd reads the same sentences from a pseudo-terminal, as from a receiver on a serial line.
    // Never blocks: a fix that gpsd has not read in time is dropped, as a serial line would lose it.
    int master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    std::string terminal = ptsname(master);
    int port = freePort();
    ChildProcess gpsd({ "/usr/sbin/gpsd", "-N", "-n", "-b", "-F", (m_device.root() / "gpsd.sock").string(), "-S",
        std::to_string(port), terminal });
    ASSERT_EQ(runDeviceTool({ "gps", "gpsd", "127.0.0.1:" + std::to_string(port) }), 0);

    // Standing at the start until the GPS has its first usable fix through gpsd (which takes a moment to sync),
    // then the drive, then its last fix again until the recording ends.
    constexpr int standing = 300;
    std::atomic<bool> feeding { true };
    std::thread feeder([&] {
        std::string text = nmeaDrive(stopGoStop(standing, 40, 36, 6));
        std::vector<std::string> fixes;
        for (size_t start = 0, next; start < text.size(); start = next) {
            next = text.find("$GPRMC", start + 1);
            if (next == std::string::npos) next = text.size();
            fixes.push_back(text.substr(start, next - start));
        }
        for (size_t index = 0; feeding; ++index) {
            if (index < standing && gpsAt(kStartLatitude, kStartLongitude)) index = standing;
            const std::string& fix = fixes[std::min(index, fixes.size() - 1)];
            if (write(master, fix.data(), fix.size()) < 0 && errno != EAGAIN) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(60));
        }
    });
    std::vector<TrackPoint> throughGpsd = recordManually(kStartLatitude - 400 * kMetre, kStartLongitude);
    feeding = false;
    feeder.join();
    close(master);

    // gpsd reports by its own cycle, so the points are compared loosely.
    ASSERT_GE(throughGpsd.size(), std::max<size_t>(replayed.size() / 2, 1));
    EXPECT_LE(throughGpsd.size(), replayed.size() + 5);
    EXPECT_LT(metresBetween(throughGpsd.front(), replayed.front()), 15);
    EXPECT_LT(metresBetween(throughGpsd.back(), replayed.back()), 15);
    EXPECT_NEAR(throughGpsd.back().distanceKm, replayed.back().distanceKm, 0.03);
    expectDeadZoneKept(throughGpsd, 6);
}

// The recording process of the crash test, on the device it inherits: records whatever the device's GPS
// delivers until it is killed.
TEST(DriveRecordingProcess, DISABLED_RecordsUntilKilled)
{
    InstallFolder::instance()->setFolder(L"\\Program Files\\Velmora\\");
    ZanPowerControl* power = new ZanPowerControl();
    power->addRef();
    GPSConfig config;
    config.maxHdop = 6;
    config.deadzoneKm = 0.006;
    RefPtr<GPS> gps = new GPS(power, config);
    GPSManualLogger logger(gps, nullptr);
    ASSERT_TRUE(logger.start());
    std::cout << "recording" << std::endl;
    std::this_thread::sleep_for(std::chrono::seconds(60));
}

TEST_F(DriveRecordingTest, AKilledRecordingLeavesACompleteLogThatCanBeOpenedAndDeleted)
{
    replay(writeDrive(stopGoStop(0, 400, 36, 0)), 20);
    ChildProcess recorder({ std::filesystem::read_symlink("/proc/self/exe").string(), "--gtest_also_run_disabled_tests",
        "--gtest_filter=DriveRecordingProcess.DISABLED_RecordsUntilKilled" });
    std::filesystem::path folder = m_device.root() / "Program Files/Velmora/logs";
    std::filesystem::path log;
    ASSERT_TRUE(waitUntil([&] {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(folder, error))
            if (std::filesystem::exists(entry.path() / "log.dat")) log = entry.path() / "log.dat";
        return !log.empty() && std::filesystem::file_size(log, error) >= 20 * 32;
    }));
    recorder.kill();
    recorder.wait();

    std::vector<DriveLogListEntry> list = logs();
    ASSERT_EQ(list.size(), 1u);
    std::vector<TrackPoint> recorded = points(list[0].id);
    EXPECT_EQ(std::filesystem::file_size(log) % 32, 0u);
    ASSERT_GE(recorded.size(), 20u);
    EXPECT_EQ(recorded.size(), std::filesystem::file_size(log) / 32);
    EXPECT_LT(metresBetween(recorded.front(), TrackPoint { kStartLatitude, kStartLongitude, 0, 0 }), 15);
    expectDeadZoneKept(recorded, 6);

    // The exclusive hold died with the process.
    HANDLE file = CreateFileW(driveLogFile(list[0].id, L"log.dat").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
    deleteDriveLog(list[0].id);
    EXPECT_FALSE(std::filesystem::exists(log.parent_path()));
    EXPECT_TRUE(logs().empty());
}

/*
 * Exercises the GPS driver interface and the gps commands of the device tool end to end. A test
 * makes an initialized device, chooses a source with the tool (a replayed log, a constant fix or a
 * gpsd address), and then opens the driver or runs the watch command. The driver signals an event
 * for a new fix, the test waits for it and then reads the position. For gpsd, a small server
 * thread in the test process plays the other side and can cut its connection on request. The
 * source is chosen before the driver opens, except where a test changes it while open.
 */
#include "support/TempDevice.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <platform/gpsapi.h>
#include <platform/kernel.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using velmora::test::runDeviceTool;
using velmora::test::TempDevice;

namespace {

const std::string s_driveLog = std::string(VELMORA_GPS_FIXTURES) + "/drive.nmea";
// The bits of a complete fix. Their sum is 0x21f, which is what the watch command prints at the
// start of a line for such a fix.
constexpr DWORD s_fullFix = GPS_VALID_UTC_TIME | GPS_VALID_LATITUDE | GPS_VALID_LONGITUDE | GPS_VALID_SPEED
    | GPS_VALID_HEADING | GPS_VALID_HORIZONTAL_DILUTION_OF_PRECISION;

// The driver opened as the system opens it, with two auto-reset kernel events.
class OpenGps {
public:
    // The events start unsignalled, so the first successful wait means that the driver has
    // reported something since it was opened.
    OpenGps()
        : m_newLocation(CreateEventW(nullptr, FALSE, FALSE, nullptr))
        , m_deviceState(CreateEventW(nullptr, FALSE, FALSE, nullptr))
        , m_device(GPSOpenDevice(m_newLocation, m_deviceState, nullptr, 0))
    {
    }
    // The driver is closed before the events, because it holds their handles and could otherwise
    // signal one that no longer exists. A failed open leaves m_device null, and then there is
    // nothing to close but the events.
    ~OpenGps()
    {
        if (m_device != nullptr) {
            EXPECT_EQ(GPSCloseDevice(m_device), static_cast<DWORD>(ERROR_SUCCESS));
        }
        CloseHandle(m_newLocation);
        CloseHandle(m_deviceState);
    }
    OpenGps(const OpenGps&) = delete;
    OpenGps& operator=(const OpenGps&) = delete;

    HANDLE device() const { return m_device; }
    // A successful wait resets the event, so two waits in a row need two signals. Signals that
    // come while nobody waits merge into one, so a test that must see each fix has to keep up with
    // the driver.
    bool waitForFix(DWORD milliseconds) const
    {
        return WaitForSingleObject(m_newLocation, milliseconds) == WAIT_OBJECT_0;
    }
    // Version and size must be set before the call, since the driver refuses a record whose size
    // is too small. A failure is recorded as a test failure and the zeroed record is still
    // returned.
    GPS_POSITION position() const
    {
        GPS_POSITION position {};
        position.dwVersion = GPS_VERSION_1;
        position.dwSize = sizeof(position);
        EXPECT_EQ(GPSGetPosition(m_device, &position, 0, 0), static_cast<DWORD>(ERROR_SUCCESS));
        return position;
    }

private:
    // The order of these members matters: they are initialized as declared, and both events must
    // exist when GPSOpenDevice receives them.
    HANDLE m_newLocation;
    HANDLE m_deviceState;
    HANDLE m_device;
};

// A local port on which nothing listens: bound, never listened on, closed.
int unusedPort()
{
    // The port in the address stays 0, so bind picks a free one and getsockname tells which. A
    // connection to it is refused, because listen is never called.
    int socketFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    socklen_t length = sizeof(address);
    getsockname(socketFd, reinterpret_cast<sockaddr*>(&address), &length);
    close(socketFd);
    return ntohs(address.sin_port);
}

// Speaks gpsd's report protocol on a loopback port: one report pair (TPV, SKY) every 100 ms to the connected client.
// drop() ends the current connection, as a restarting gpsd would.
class GpsdReportServer {
public:
    // The port is known and the socket listens before the thread starts. A client may therefore
    // connect as soon as the constructor returns; it waits in the backlog until serve() accepts
    // it.
    GpsdReportServer()
        : m_listener(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        socklen_t length = sizeof(address);
        getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        listen(m_listener, 4);
        m_thread = std::thread([this] { serve(); });
    }
    // The flag ends the report loop and the shutdown wakes a thread blocked in accept4, which then
    // fails and lets serve() return. The listener is closed only after the join, so the thread
    // never uses a closed descriptor.
    ~GpsdReportServer()
    {
        m_stopping = true;
        shutdown(m_listener, SHUT_RDWR);
        m_thread.join();
        close(m_listener);
    }
    GpsdReportServer(const GpsdReportServer&) = delete;
    GpsdReportServer& operator=(const GpsdReportServer&) = delete;

    int port() const { return m_port; }
    int connections() const { return m_connections; }
    // Only sets a flag. The server thread looks at it between two reports, so the connection ends
    // up to about 100 ms later.
    void drop() { m_drop = true; }

private:
    // Serves one client at a time. A connection ends on drop(), on stopping or when sending fails,
    // and the loop then accepts the next one.
    void serve()
    {
        while (!m_stopping) {
            int client = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) return;
            ++m_connections;
            // Clears the request that ended the previous connection; otherwise the new client
            // would get the greeting and no reports.
            m_drop = false;
            send(client,
                "{\"class\":\"VERSION\",\"release\":\"3.22\",\"rev\":\"3.22\",\"proto_major\":3,"
                "\"proto_minor\":14}\r\n");
            // Each report moves the reported time on by one second though only 100 ms pass, so
            // every fix has a new time stamp. The counter is split into minutes and seconds: 61
            // gives 01:01:01.
            for (int second = 1; !m_stopping && !m_drop; ++second) {
                char reports[512];
                std::snprintf(reports, sizeof(reports),
                    "{\"class\":\"TPV\",\"device\":\"/dev/ttyS0\",\"mode\":3,"
                    "\"time\":\"2026-12-19T01:%02d:%02d.000Z\",\"lat\":52.5,\"lon\":13.4,\"speed\":10.0,"
                    "\"track\":90.0}\r\n{\"class\":\"SKY\",\"device\":\"/dev/ttyS0\",\"hdop\":1.25}\r\n",
                    second / 60 % 60, second % 60);
                if (!send(client, reports)) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            close(client);
        }
    }
    // MSG_NOSIGNAL turns a write to a closed connection into an error return instead of a SIGPIPE
    // that would end the test program. A partly sent text counts as a failure too.
    static bool send(int client, const std::string& text)
    {
        return ::send(client, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
    }

    int m_listener;
    int m_port = 0;
    // These are atomic because the test thread and the server thread both use them.
    std::atomic<bool> m_stopping { false };
    std::atomic<bool> m_drop { false };
    std::atomic<int> m_connections { 0 };
    std::thread m_thread;
};

// A device made as the system's would be, with its state folder.
class InitializedDevice : public TempDevice {
public:
    InitializedDevice() { EXPECT_EQ(runDeviceTool({ "init", root().string() }), 0); }
};

// What one epoch must deliver. The degrees are written as in the log, whole degrees plus minutes:
// 48 + 7.038 / 60 is 48.1173, and south and west are negative. Values whose valid bit is missing
// are compared too: the third epoch has only a valid speed, yet keeps the position and dilution of
// the second.
struct ExpectedFix {
    DWORD valid;
    double latitude;
    double longitude;
    float knots;
    float hdop;
};

// The epochs of drive.nmea: damaged lines, other talkers and vendor sentences in it change nothing.
const std::vector<ExpectedFix> s_driveFixes = {
    { s_fullFix, 48 + 7.038 / 60, 11 + 31.0 / 60, 22.4f, 1.3f },
    { s_fullFix, 48 + 7.2 / 60, 11 + 31.2 / 60, 30.0f, 1.1f },
    { GPS_VALID_SPEED, 48 + 7.2 / 60, 11 + 31.2 / 60, 10.0f, 1.1f },
    { s_fullFix, -(48 + 7.4 / 60), -(11 + 31.4 / 60), 5.0f, 0.8f },
};

// Each position is read right after its signal, before the next epoch replaces it. The last wait
// must time out, which shows that the replay neither starts over nor repeats its final fix.
TEST(GpsDriver, ReplayDeliversEachEpochOnceInOrderAndStopsAtTheEnd)
{
    InitializedDevice device;
    ASSERT_EQ(runDeviceTool({ "gps", "replay", s_driveLog, "--speed", "50" }), 0);
    OpenGps gps;
    ASSERT_NE(gps.device(), nullptr);
    for (const ExpectedFix& expected : s_driveFixes) {
        ASSERT_TRUE(gps.waitForFix(10000));
        GPS_POSITION position = gps.position();
        EXPECT_EQ(position.dwValidFields, expected.valid);
        EXPECT_NEAR(position.dblLatitude, expected.latitude, 1e-9);
        EXPECT_NEAR(position.dblLongitude, expected.longitude, 1e-9);
        EXPECT_FLOAT_EQ(position.flSpeed, expected.knots);
        EXPECT_FLOAT_EQ(position.flHorizontalDilutionOfPrecision, expected.hdop);
    }
    EXPECT_FALSE(gps.waitForFix(1500));
}

// Two waits succeed for one constant fix, so it is signalled repeatedly. The speed is converted to
// knots: 37.04 km/h / 1.852 is 20. No heading was given, so its bit is missing.
TEST(GpsDriver, FixRepeatsAndFollowsANewChoiceWhileOpen)
{
    InitializedDevice device;
    ASSERT_EQ(runDeviceTool({ "gps", "fix", "52.5", "13.4", "--kmh", "37.04", "--hdop", "2.5" }), 0);
    OpenGps gps;
    ASSERT_TRUE(gps.waitForFix(5000));
    ASSERT_TRUE(gps.waitForFix(5000));
    GPS_POSITION position = gps.position();
    EXPECT_EQ(position.dwValidFields,
        GPS_VALID_UTC_TIME | GPS_VALID_LATITUDE | GPS_VALID_LONGITUDE | GPS_VALID_SPEED
            | GPS_VALID_HORIZONTAL_DILUTION_OF_PRECISION);
    EXPECT_DOUBLE_EQ(position.dblLatitude, 52.5);
    EXPECT_DOUBLE_EQ(position.dblLongitude, 13.4);
    EXPECT_NEAR(position.flSpeed, 20.0f, 1e-4);
    EXPECT_FLOAT_EQ(position.flHorizontalDilutionOfPrecision, 2.5f);

    ASSERT_EQ(runDeviceTool({ "gps", "fix", "-33.9", "151.2" }), 0);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // An event from the old fix may still arrive after the new choice, so one wait proves nothing.
    // The loop reads until the new latitude shows up or ten seconds are over.
    while (gps.position().dblLatitude != -33.9 && std::chrono::steady_clock::now() < deadline)
        gps.waitForFix(1000);
    EXPECT_DOUBLE_EQ(gps.position().dblLongitude, 151.2);
    EXPECT_FLOAT_EQ(gps.position().flSpeed, 0.0f);
}

// A missing gpsd is no reason for the open to fail. The service counts as on and names its source,
// while the state of the device behind it remains unknown and no field is valid.
TEST(GpsDriver, OpensWithoutGpsdAndGivesNoFix)
{
    InitializedDevice device;
    ASSERT_EQ(runDeviceTool({ "gps", "gpsd", "127.0.0.1:" + std::to_string(unusedPort()) }), 0);
    OpenGps gps;
    ASSERT_NE(gps.device(), nullptr);
    EXPECT_FALSE(gps.waitForFix(2500));
    EXPECT_EQ(gps.position().dwValidFields, 0u);

    GPS_DEVICE state {};
    state.dwVersion = GPS_VERSION_1;
    state.dwSize = sizeof(state);
    ASSERT_EQ(GPSGetDeviceState(&state), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(state.dwServiceState, GPS_SERVICE_STATE_ON);
    EXPECT_EQ(state.dwDeviceState, GPS_DEVICE_STATE_UNKNOWN);
    EXPECT_EQ(std::wstring(state.szSourceName), L"gpsd");
}

TEST(GpsDriver, TakesGpsdReportsAndReconnectsAfterALostConnection)
{
    InitializedDevice device;
    GpsdReportServer gpsd;
    ASSERT_EQ(runDeviceTool({ "gps", "gpsd", "127.0.0.1:" + std::to_string(gpsd.port()) }), 0);
    OpenGps gps;
    ASSERT_TRUE(gps.waitForFix(10000));
    ASSERT_TRUE(gps.waitForFix(10000));
    GPS_POSITION position = gps.position();
    EXPECT_EQ(position.dwValidFields, s_fullFix);
    EXPECT_DOUBLE_EQ(position.dblLatitude, 52.5);
    EXPECT_DOUBLE_EQ(position.dblLongitude, 13.4);
    // gpsd reports metres per second and the driver gives knots: 10 * 3600 / 1852 is about 19.44.
    EXPECT_NEAR(position.flSpeed, 10.0 * 3600 / 1852, 1e-4);
    EXPECT_FLOAT_EQ(position.flHorizontalDilutionOfPrecision, 1.25f);
    EXPECT_EQ(position.stUTCTime.wYear, 2026);

    gpsd.drop();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The server's own count shows the reconnection. A fix event could not, as it may stem from
    // the first connection.
    while (gpsd.connections() < 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(gpsd.connections(), 2);
    gps.waitForFix(0); // a fix from before the reconnection may still be signalled
    EXPECT_TRUE(gps.waitForFix(10000));
}

// A bad record gives ERROR_INVALID_PARAMETER and a bad handle ERROR_INVALID_HANDLE. The event is a
// real kernel handle but not an opened GPS device, so it is refused like null. The second opening
// passes no events, which is allowed, and its handle stops being valid with the first close.
TEST(GpsDriver, RefusesBadHandlesAndRecords)
{
    InitializedDevice device;
    OpenGps gps;
    GPS_POSITION position {};
    position.dwVersion = GPS_VERSION_1;
    position.dwSize = sizeof(position) - 8;
    EXPECT_EQ(GPSGetPosition(gps.device(), &position, 0, 0), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(GPSGetPosition(gps.device(), nullptr, 0, 0), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    position.dwSize = sizeof(position);
    EXPECT_EQ(GPSGetPosition(nullptr, &position, 0, 0), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    EXPECT_EQ(GPSGetPosition(event, &position, 0, 0), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(GPSCloseDevice(event), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    CloseHandle(event);

    HANDLE second = GPSOpenDevice(nullptr, nullptr, nullptr, 0);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(GPSCloseDevice(second), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(GPSCloseDevice(second), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

// The lines hold the valid bits, latitude, longitude, knots and horizontal dilution. The argument
// 3 is no limit on the number of lines, as four fixes are expected.
TEST(GpsCommand, WatchInAnotherProcessPrintsTheReplayedFixes)
{
    InitializedDevice device;
    ASSERT_EQ(runDeviceTool({ "gps", "replay", s_driveLog, "--speed", "50" }), 0);
    std::string out;
    ASSERT_EQ(runDeviceTool({ "gps", "watch", "3" }, &out), 0);
    EXPECT_EQ(out,
        "0x0000021f 48.117300 11.516667 22.40 1.30\n"
        "0x0000021f 48.120000 11.520000 30.00 1.10\n"
        "0x00000008 48.120000 11.520000 10.00 1.10\n"
        "0x0000021f -48.123333 -11.523333 5.00 0.80\n");
}

// Each request must end with exit code 2. The coordinates lie just past their limits of 90 and 180
// degrees, and the option cases cover a missing value, a negative one and an unknown name. The
// joined words only serve to name the failing request.
TEST(GpsCommand, RefusesBadRequests)
{
    InitializedDevice device;
    const std::vector<std::vector<std::string>> requests = {
        { "gps" },
        { "gps", "listen" },
        { "gps", "replay" },
        { "gps", "replay", "/no/such/log.nmea" },
        { "gps", "replay", s_driveLog, "--speed", "0" },
        { "gps", "replay", s_driveLog, "--speed", "fast" },
        { "gps", "gpsd", "localhost" },
        { "gps", "gpsd", "a:1", "b:2" },
        { "gps", "fix", "91", "0" },
        { "gps", "fix", "0", "181" },
        { "gps", "fix", "1", "2", "--kmh" },
        { "gps", "fix", "1", "2", "--kmh", "-5" },
        { "gps", "fix", "1", "2", "--height", "5" },
        { "gps", "watch", "0" },
        { "gps", "watch", "soon" },
    };
    for (const auto& request : requests) {
        std::string joined;
        for (const std::string& word : request)
            joined += word + " ";
        EXPECT_EQ(runDeviceTool(request), 2) << joined;
    }
}

} // namespace

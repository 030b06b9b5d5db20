/*
 * Plays the chosen GPS source on a thread of its own and keeps the latest position for callers.
 * run reads the stored setting and hands it to one of three players, which report through publish
 * and wait through pause. Both pause and interrupted tell a player to return when the session
 * stops or the setting text changes, and run then starts over unless it is stopping. m_mutex
 * guards what the thread shares with the callers: the position and its time, the receiving flag,
 * the source name and the stop flag.
 */
#include "gps/GpsSession.h"

#include "gps/GpsdClient.h"
#include "gps/NmeaParser.h"
#include "platform/kernel.h"
#include "platform/time.h"

#include <algorithm>
#include <cmath>
#include <csignal>
#include <fstream>
#include <pthread.h>

namespace velmora::platform {

namespace {

constexpr auto s_settingCheckInterval = std::chrono::milliseconds(200);
constexpr auto s_fixInterval = std::chrono::seconds(1);
constexpr auto s_reconnectInterval = std::chrono::seconds(1);
constexpr int s_gpsdWaitMs = 200;
constexpr double s_secondsPerDay = 86400;
// A longer silence in a log (a receiver switched off) is not waited out in full.
constexpr double s_longestReplayGap = 10;
constexpr double s_knotsPerKmh = 1.0 / 1.852;

GPS_POSITION emptyPosition()
{
    GPS_POSITION position {};
    position.dwVersion = GPS_VERSION_1;
    position.dwSize = sizeof(GPS_POSITION);
    return position;
}

// Seconds to wait between two epochs; 0 when either has no time stamp. Stamps hold only the time
// of day, so 86399 followed by 0.5 gives -86398.5 + 86400 = 1.5. A stamp one second back gives
// 86399 and is cut to 10.
double replayGap(const GpsEpoch& previous, const GpsEpoch& next)
{
    if (!previous.secondsOfDay || !next.secondsOfDay) return 0;
    double gap = *next.secondsOfDay - *previous.secondsOfDay;
    if (gap < 0) gap += s_secondsPerDay;
    return std::min(gap, s_longestReplayGap);
}

} // namespace

GpsSession::GpsSession(HANDLE newLocationEvent, HANDLE deviceStateEvent)
    : m_newLocationEvent(newLocationEvent)
    , m_deviceStateEvent(deviceStateEvent)
    , m_position(emptyPosition())
{
}

// Sets the flag under the lock, wakes the thread out of pause and joins it, so the members outlive
// their last use.
GpsSession::~GpsSession()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable()) m_thread.join();
}

void GpsSession::start()
{
    m_thread = std::thread([this] { run(); });
}

// Overwrites the whole structure except the caller's version and size. A position older than
// maximumAgeMs still returns ERROR_SUCCESS, but with no valid field, so callers must look at
// dwValidFields; 0 sets no age limit.
DWORD GpsSession::position(GPS_POSITION& out, DWORD maximumAgeMs) const
{
    std::lock_guard lock(m_mutex);
    DWORD version = out.dwVersion;
    DWORD size = out.dwSize;
    out = m_position;
    out.dwVersion = version;
    out.dwSize = size;
    if (maximumAgeMs != 0 && Clock::now() - m_positionTime > std::chrono::milliseconds(maximumAgeMs))
        out.dwValidFields = 0;
    return ERROR_SUCCESS;
}

bool GpsSession::receiving() const
{
    std::lock_guard lock(m_mutex);
    return m_receiving;
}

std::string GpsSession::sourceName() const
{
    std::lock_guard lock(m_mutex);
    return m_sourceName;
}

void GpsSession::run()
{
    // libgps writes to its socket without MSG_NOSIGNAL: a gpsd gone away must give EPIPE here, not end the process.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    // Changes the mask of this thread alone; the process's other threads keep their own.
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    for (;;) {
        std::string text = GpsSourceSetting::storedText();
        // Text that does not parse falls back to a default-made setting.
        GpsSourceSetting setting = GpsSourceSetting::parse(text).value_or(GpsSourceSetting {});
        {
            std::lock_guard lock(m_mutex);
            if (m_stopping) return;
            // interrupted compares the stored text with this copy.
            m_settingText = text;
            m_sourceName = setting.kindName();
            m_receiving = false;
        }
        signalState();
        play(setting);
        // A source that ended (a replay at its end) gives nothing more until another is chosen.
        while (!pause(std::chrono::hours(1))) { }
        std::lock_guard lock(m_mutex);
        if (m_stopping) return;
    }
}

void GpsSession::play(const GpsSourceSetting& setting)
{
    switch (setting.kind) {
    case GpsSourceSetting::Kind::Replay:
        playReplay(setting);
        return;
    case GpsSourceSetting::Kind::Fix:
        playFix(setting);
        return;
    case GpsSourceSetting::Kind::Gpsd:
        playGpsd(setting);
        return;
    }
}

// Epochs are delivered at the pace of their time stamps, divided by the speed factor.
void GpsSession::playReplay(const GpsSourceSetting& setting)
{
    std::ifstream in(setting.file, std::ios::binary);
    NmeaParser parser;
    std::optional<GpsEpoch> previous;
    auto deliver = [&](const GpsEpoch& epoch) {
        if (previous) {
            // A gap of 1 s at a speed factor of 4 waits 250 ms.
            auto gap = std::chrono::duration<double>(replayGap(*previous, epoch) / setting.speedFactor);
            if (pause(std::chrono::duration_cast<Clock::duration>(gap))) return false;
        }
        publish(epoch.position);
        previous = epoch;
        return !interrupted();
    };
    std::string line;
    while (std::getline(in, line)) {
        auto completed = parser.addLine(line);
        if (completed && !deliver(*completed)) return;
    }
    if (auto last = parser.finish()) deliver(*last);
}

void GpsSession::playFix(const GpsSourceSetting& setting)
{
    GPS_POSITION position = emptyPosition();
    position.dblLatitude = setting.latitude;
    position.dblLongitude = setting.longitude;
    position.flSpeed = static_cast<float>(setting.kmh * s_knotsPerKmh);
    position.flHorizontalDilutionOfPrecision = static_cast<float>(setting.hdop);
    position.dwValidFields = GPS_VALID_UTC_TIME | GPS_VALID_LATITUDE | GPS_VALID_LONGITUDE | GPS_VALID_SPEED
        | GPS_VALID_HORIZONTAL_DILUTION_OF_PRECISION;
    // Publishes at once and then about each second with a fresh time, while the position itself
    // stays the same.
    do {
        GetSystemTime(&position.stUTCTime);
        publish(position);
    } while (!pause(s_fixInterval));
}

// gpsd may start, stop and restart at any time: the connection is made again until the source changes.
void GpsSession::playGpsd(const GpsSourceSetting& setting)
{
    GpsdClient client;
    GPS_POSITION position = emptyPosition();
    while (!interrupted()) {
        if (!client.connected() && !client.connect(setting.host, setting.port)) {
            if (pause(s_reconnectInterval)) return;
            continue;
        }
        switch (client.read(s_gpsdWaitMs, position)) {
        case GpsdClient::Read::Fix:
            publish(position);
            break;
        case GpsdClient::Read::Lost:
            client.close();
            break;
        case GpsdClient::Read::Nothing:
            break;
        }
    }
}

// True when the wait was cut short by a stop or a changed setting, false when the time ran out.
bool GpsSession::pause(Clock::duration duration)
{
    auto end = Clock::now() + duration;
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (m_stopping) return true;
        auto now = Clock::now();
        if (now >= m_nextSettingCheck) {
            // interrupted takes the same mutex, so holding it across the call would deadlock.
            lock.unlock();
            bool changed = interrupted();
            lock.lock();
            if (changed) return true;
        }
        if (now >= end) return false;
        // Wakes for the next setting check too, so a new setting is noticed in about 200 ms even
        // in an hour's pause.
        m_wake.wait_until(lock, std::min(end, m_nextSettingCheck));
    }
}

bool GpsSession::interrupted()
{
    std::string text = GpsSourceSetting::storedText();
    std::lock_guard lock(m_mutex);
    // Players also call this directly, which puts off the next check in pause.
    m_nextSettingCheck = Clock::now() + s_settingCheckInterval;
    return m_stopping || text != m_settingText;
}

void GpsSession::publish(const GPS_POSITION& position)
{
    bool first = false;
    {
        std::lock_guard lock(m_mutex);
        m_position = position;
        m_positionTime = Clock::now();
        // True for the first position since run took up the source, so publish signals the state
        // event only for that one.
        first = !m_receiving;
        m_receiving = true;
    }
    // Set after the lock is released, so a woken caller can read the position without waiting on
    // this thread.
    if (m_newLocationEvent != nullptr) SetEvent(m_newLocationEvent);
    if (first) signalState();
}

void GpsSession::signalState()
{
    if (m_deviceStateEvent != nullptr) SetEvent(m_deviceStateEvent);
}

} // namespace velmora::platform

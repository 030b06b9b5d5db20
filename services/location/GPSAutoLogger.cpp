#include "services/location/GPSAutoLogger.h"

#include <algorithm>
#include <cmath>
#include <platform/kernel.h>

namespace {

// Tick differences are unsigned, so they survive the wrap of the tick counter; a negative time-out counts as 0.
bool elapsed(std::uint32_t since, std::int32_t timeoutMs)
{
    return GetTickCount() - since >= static_cast<std::uint32_t>(std::max(timeoutMs, 0));
}

} // namespace

GPSAutoLogger::GPSAutoLogger(const RefPtr<GPS>& gps, IGPSLoggerStateListener* listener)
    : GPSLogger(gps, listener)
{
}

GPSAutoLogger::~GPSAutoLogger()
{
    leaveGps(this, false);
}

bool GPSAutoLogger::start()
{
    if (getState() != 0) return false;
    if (!joinGps(this)) return false;
    setState(1);
    return true;
}

void GPSAutoLogger::stop()
{
    leaveGps(this, false);
    switch (getState()) {
    case 2:
        // A drive still being confirmed is not one yet: its half-made log goes.
        discardLog();
        reset();
        setState(1);
        break;
    case 3:
    case 4:
    case 5:
        closeLog(true);
        reset();
        setState(1);
        break;
    default:
        break;
    }
}

void GPSAutoLogger::reset()
{
    clearTrack();
    m_startLatitude = 0;
    m_startLongitude = 0;
    m_startTick = 0;
    m_stopTick = 0;
    m_pending.clear();
}

int GPSAutoLogger::onGPSUpdate()
{
    double latitude = 0;
    double longitude = 0;
    float speed = 0;
    bool usable = m_gps->getPosition(&latitude, &longitude, &speed) == S_OK;
    // A speed that is not a number counts as standing, never as fast enough to start a drive.
    if (!std::isfinite(speed)) speed = 0;
    GPSConfig config = m_gps->getConfig();
    switch (getState()) {
    case 1:
        onArmed(usable, latitude, longitude, speed, config);
        break;
    case 2:
        onStarting(usable, latitude, longitude, speed, config);
        break;
    case 3:
        onRecording(usable, latitude, longitude, speed, config);
        break;
    case 4:
    case 5:
        onStopping(usable, latitude, longitude, speed, config);
        break;
    default:
        break;
    }
    return 1;
}

void GPSAutoLogger::onArmed(bool usable, double latitude, double longitude, float speed, const GPSConfig& config)
{
    if (!usable || speed < static_cast<float>(config.startSpeedKmh)) return;
    m_startLatitude = latitude;
    m_startLongitude = longitude;
    m_lastLatitude = latitude;
    m_lastLongitude = longitude;
    m_startTick = GetTickCount();
    if (!openLog()) {
        // Stays armed and listening: the next fast fix tries again.
        reset();
        return;
    }
    std::int32_t time = now();
    m_startTime = time;
    m_lastTime = time;
    appendPoint(latitude, longitude, 0, time);
    setState(2);
}

void GPSAutoLogger::onStarting(bool usable, double latitude, double longitude, float speed, const GPSConfig& config)
{
    if (!usable) {
        reset();
        discardLog();
        setState(1);
        return;
    }
    if (speed < static_cast<float>(config.startSpeedKmh)) return;
    recordPoint(latitude, longitude, false);
    if (elapsed(m_startTick, config.startTimeoutMs)) {
        setState(3);
        postAddressJobForPosition(m_startLatitude, m_startLongitude);
    }
}

void GPSAutoLogger::onRecording(bool usable, double latitude, double longitude, float speed, const GPSConfig& config)
{
    m_stopTick = 0;
    if (!usable) {
        m_stopTick = GetTickCount();
        setState(5);
        return;
    }
    recordPoint(latitude, longitude, false);
    if (speed < static_cast<float>(config.stopSpeedKmh)) {
        m_stopTick = GetTickCount();
        setState(4);
    }
}

void GPSAutoLogger::onStopping(bool usable, double latitude, double longitude, float speed, const GPSConfig& config)
{
    // Points taken while the car stands are held back: they are written only when it moves on.
    if (usable) recordPoint(latitude, longitude, false, &m_pending);
    if (usable && speed >= static_cast<float>(config.stopSpeedKmh)) {
        flushPending(m_pending);
        setState(3);
        return;
    }
    setState(usable ? 4 : 5);
    if (elapsed(m_stopTick, config.stopTimeoutMs)) {
        closeLog(true);
        reset();
        setState(1);
    }
}

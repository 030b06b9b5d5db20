/*
 * Keeps a day or night flag up to date from a repeating job. A run first renews the sun times when
 * they are due, which needs a position, and then lets decide() compare them with the local clock.
 * Both deadlines are tick counts tested in each run, so they take effect at the first run after
 * they pass. The lock guards the flag, the sun times, the deadlines and the listeners, but is not
 * held while the position is looked up.
 */
#include "services/location/NightModeManager.h"
#include "framework/base/CriticalSectionLock.h"

#include "framework/base/BackgroundMgrRegistry.h"
#include "framework/base/RegistryAccess.h"
#include "services/device/KivoSettings.h"
#include "services/location/GPS.h"
#include "services/location/SunTimes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <platform/time.h>

namespace {

constexpr int s_sharedJobKind = 0;
constexpr std::int32_t s_jobArgument = 1000;

// Tick counts wrap after 49.7 days; the signed difference keeps "due" right across the wrap.
bool isDue(DWORD now, DWORD when)
{
    // With when at 0x10 and now at 0xFFFFFFF0 the difference is -32, not yet due; at now 0x20 it
    // is 16, due. This holds only for deadlines less than 2^31 ms away, about 24.8 days.
    return static_cast<std::int32_t>(now - when) >= 0;
}

void storeDegrees(const wchar_t* name, double degrees)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &degrees, sizeof bits);
    unsigned char bytes[8];
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<unsigned char>(bits >> (8 * i));
    regSetStringBytes(KivoSettings::RegistryKey, name, bytes, sizeof bytes);
}

// Only a value of exactly 8 bytes holding a number within the limit counts as stored.
bool readDegrees(const wchar_t* name, double limit, double& degrees)
{
    unsigned char bytes[16] {};
    DWORD size = sizeof bytes;
    if (regQueryStringBytes(KivoSettings::RegistryKey, name, bytes, &size) != 0 || size != 8) return false;
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i)
        bits |= static_cast<std::uint64_t>(bytes[i]) << (8 * i);
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    // The finite test is needed for NaN, since a comparison of NaN with the limit is false and
    // would let it pass.
    if (!std::isfinite(value) || std::fabs(value) > limit) return false;
    degrees = value;
    return true;
}

} // namespace

NightModeManager::NightModeManager(GPS* gps)
    : m_gps(gps)
{
    InitializeCriticalSection(&m_lock);
}

NightModeManager::~NightModeManager()
{
    bool enabled = false;
    {
        CriticalSectionLock lock(m_lock);
        enabled = m_enabled;
        m_enabled = false;
        // With the listeners gone, a run still under way has nobody left to tell.
        m_listeners.clear();
    }
    if (enabled) {
        // Cancelled after the lock is released, because a run in progress takes the same lock; the
        // lock itself is deleted last.
        cancelJob(this);
        stopHeldGps();
    }
    DeleteCriticalSection(&m_lock);
}

// m_holdsGpsStart needs no lock: it is touched before the job is submitted, by its runs, and after it was
// cancelled, and submitting and cancelling order those steps.
bool NightModeManager::startGps()
{
    if (m_gps == nullptr || FAILED(m_gps->start())) return false;
    m_holdsGpsStart = true;
    return true;
}

void NightModeManager::stopHeldGps()
{
    if (!m_holdsGpsStart) return;
    m_holdsGpsStart = false;
    m_gps->stop();
}

void NightModeManager::setEnabled(bool enabled)
{
    if (enabled) {
        CriticalSectionLock lock(m_lock);
        if (m_enabled) return;
        // The GPS start is taken before the job exists, so that no run can touch m_holdsGpsStart
        // at the same time; a refused submission gives it back.
        if (!startGps()) return;
        if (submitJob(s_sharedJobKind, this, s_jobArgument, RunIntervalMs) != 1) {
            stopHeldGps();
            return;
        }
        m_enabled = true;
        m_nextDecision = GetTickCount() + DecisionIntervalMs;
        return;
    }
    {
        CriticalSectionLock lock(m_lock);
        if (!m_enabled) return;
        m_enabled = false;
    }
    // The lock is free while waiting for a running run, which takes it to tell its listeners.
    cancelJob(this);
    stopHeldGps();
    CriticalSectionLock lock(m_lock);
    // Switching off ends in day, and listeners hear of it only if it was night. The sun times stay
    // valid for the next enabling.
    if (m_night) {
        m_night = false;
        tellListeners(false);
    }
}

bool NightModeManager::isEnabled()
{
    CriticalSectionLock lock(m_lock);
    return m_enabled;
}

bool NightModeManager::isNight()
{
    CriticalSectionLock lock(m_lock);
    return m_night;
}

void NightModeManager::forceDay()
{
    CriticalSectionLock lock(m_lock);
    m_night = false;
    // Pushing the decision back is what makes the forced day last; otherwise the next run could
    // return to night at once. Listeners are told here even when it was day already.
    m_nextDecision = GetTickCount() + DecisionIntervalMs;
    tellListeners(false);
}

void NightModeManager::addListener(INightModeListener* listener)
{
    if (listener == nullptr) return;
    CriticalSectionLock lock(m_lock);
    if (std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
        m_listeners.push_back(listener);
}

void NightModeManager::tellListeners(bool night)
{
    for (INightModeListener* listener : m_listeners)
        listener->onNightModeChanged(night);
}

bool NightModeManager::findPosition(double& longitude, double& latitude)
{
    double fixLatitude = 0;
    double fixLongitude = 0;
    float speed = 0;
    if (m_gps != nullptr && SUCCEEDED(m_gps->getPosition(&fixLatitude, &fixLongitude, &speed))) {
        storeDegrees(StoredLongitudeValue, fixLongitude);
        storeDegrees(StoredLatitudeValue, fixLatitude);
        longitude = fixLongitude;
        latitude = fixLatitude;
        return true;
    }
    // Read into locals first, so the caller's values stay unchanged unless both coordinates are
    // good.
    double storedLongitude = 0;
    double storedLatitude = 0;
    if (!readDegrees(StoredLongitudeValue, 180.0, storedLongitude)
        || !readDegrees(StoredLatitudeValue, 90.0, storedLatitude))
        return false;
    longitude = storedLongitude;
    latitude = storedLatitude;
    return true;
}

HRESULT NightModeManager::run(bool*, BackgroundMgr::JobHelper*)
{
    DWORD now = GetTickCount();
    bool computeSun = false;
    {
        CriticalSectionLock lock(m_lock);
        computeSun = !m_sunTimesValid || isDue(now, m_nextSunComputation);
    }
    if (computeSun) {
        if (!m_holdsGpsStart) startGps();
        double longitude = 0;
        double latitude = 0;
        // Without a position neither the deadline nor the GPS start is given up, so the next run
        // tries again with the receiver still on.
        if (findPosition(longitude, latitude)) {
            SYSTEMTIME today {};
            GetLocalTime(&today);
            SunTimes times = computeSunTimes(today.wYear, today.wMonth, today.wDay, longitude, latitude);
            {
                CriticalSectionLock lock(m_lock);
                // Only the first computation sets this, so the first decision comes one decision
                // interval after it; later ones leave the rhythm alone.
                if (!m_sunTimesValid) m_nextDecision = now + DecisionIntervalMs;
                m_nextSunComputation = now + SunComputationIntervalMs;
                m_sunTimesValid = true;
                m_sunStatus = times.status;
                m_sunrise = times.sunrise;
                m_sunset = times.sunset;
            }
            stopHeldGps();
        }
    }
    CriticalSectionLock lock(m_lock);
    if (m_sunTimesValid && isDue(now, m_nextDecision)) decide(now);
    return 0;
}

void NightModeManager::decide(DWORD now)
{
    bool night = false;
    // Status 2 is night at any hour, 0 compares the clock with the sun times, and any other value
    // leaves it day.
    if (m_sunStatus == 2) {
        night = true;
    } else if (m_sunStatus == 0) {
        SYSTEMTIME local {};
        GetLocalTime(&local);
        int minute = local.wHour * 60 + local.wMinute;
        // With sunrise at 360 and sunset at 1200, minute 720 is day. Wrapped, with sunrise at 1300
        // and sunset at 600, minute 100 is day and minute 900 night.
        int sunrise = minuteOfDay(m_sunrise);
        int sunset = minuteOfDay(m_sunset);
        // After the zone's shift the day may wrap past midnight: sunset then comes before sunrise.
        bool day = sunrise <= sunset ? minute >= sunrise && minute <= sunset : minute >= sunrise || minute <= sunset;
        night = !day;
    }
    if (night != m_night) {
        m_night = night;
        tellListeners(night);
    }
    // Set whether or not the flag changed, counted from the tick taken at the start of the run.
    m_nextDecision = now + DecisionIntervalMs;
}

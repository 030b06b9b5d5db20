/*
 * Moves a drive through its states. start() clears the track, joins the GPS and waits in state 2;
 * the GPS thread's updates then open the log at the first usable fix and switch between 3 and 5 as
 * the fix is lost and found. stop() closes a log only from those two states.
 */
#include "services/location/GPSManualLogger.h"

GPSManualLogger::GPSManualLogger(const RefPtr<GPS>& gps, IGPSLoggerStateListener* listener)
    : GPSLogger(gps, listener)
{
}

GPSManualLogger::~GPSManualLogger()
{
    // Must happen here: once this part is destroyed, a later update would call onGPSUpdate() on a
    // dead object.
    leaveGps(this, false);
}

bool GPSManualLogger::start()
{
    int state = getState();
    if (state != 0 && state != 1) return false;
    clearTrack();
    if (!joinGps(this)) return false;
    setState(2);
    return true;
}

void GPSManualLogger::stop()
{
    leaveGps(this, false);
    int state = getState();
    if (state == 3 || state == 5) {
        closeLog(true);
        clearTrack();
    }
    setState(1);
}

int GPSManualLogger::onGPSUpdate()
{
    double latitude = 0;
    double longitude = 0;
    float speed = 0;
    bool usable = m_gps->getPosition(&latitude, &longitude, &speed) == S_OK;
    switch (getState()) {
    case 2:
        if (!usable) break;
        if (!openLog()) {
            // Stops as the user would, but from within the GPS's walk: the answer 0 takes it off the listeners.
            leaveGps(this, true);
            clearTrack();
            setState(1);
            return 0;
        }
        recordPoint(latitude, longitude, true);
        // The drive starts at the first point's own time, so the elapsed time counts from there.
        m_startTime = m_lastTime.load();
        postAddressJobForPosition(latitude, longitude);
        setState(3);
        break;
    case 3:
        if (usable)
            recordPoint(latitude, longitude, false);
        else
            setState(5);
        break;
    case 5:
        if (!usable) break;
        recordPoint(latitude, longitude, false);
        setState(3);
        break;
    default:
        break;
    }
    return 1;
}

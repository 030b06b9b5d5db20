// Automatic tracking: armed, it opens a drive log when the car moves at the start speed, confirms the start,
// records, and closes the log when the car has stood still long enough, then arms again.
//
// States: 0 created, 1 armed, 2 starting (a log is open, the movement is being confirmed), 3 recording,
// 4 stopping (slower than the stop speed), 5 recording with the fix lost.
#pragma once

#include "services/location/GPSLogger.h"
#include "services/location/IGPSStateListener.h"

#include <cstdint>
#include <vector>

class GPSAutoLogger : public GPSLogger, public IGPSStateListener {
public:
    GPSAutoLogger(const RefPtr<GPS>& gps, IGPSLoggerStateListener* listener);
    ~GPSAutoLogger() override;

    // In state 0 only; false, nothing changed, when the GPS cannot be used.
    bool start();
    // Closes a recorded drive with its jobs and throws away one still being confirmed; ends in state 1 unless it
    // was never started.
    void stop();

    // On the GPS thread; always 1 (a failed log opening leaves it armed, to try again).
    int onGPSUpdate() override;

private:
    void reset();
    void onArmed(bool usable, double latitude, double longitude, float speed, const GPSConfig& config);
    void onStarting(bool usable, double latitude, double longitude, float speed, const GPSConfig& config);
    void onRecording(bool usable, double latitude, double longitude, float speed, const GPSConfig& config);
    void onStopping(bool usable, double latitude, double longitude, float speed, const GPSConfig& config);

    double m_startLatitude = 0;
    double m_startLongitude = 0;
    std::uint32_t m_startTick = 0;
    std::uint32_t m_stopTick = 0;
    std::vector<TrackPoint> m_pending;
};

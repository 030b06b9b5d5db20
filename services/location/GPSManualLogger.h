// Records a drive from the user's start to the user's stop.
//
// States: 0 created, 1 stopped, 2 waiting for the first usable fix, 3 recording, 5 recording with the fix lost.
#pragma once

#include "services/location/GPSLogger.h"
#include "services/location/IGPSStateListener.h"

class GPSManualLogger : public GPSLogger, public IGPSStateListener {
public:
    GPSManualLogger(const RefPtr<GPS>& gps, IGPSLoggerStateListener* listener);
    ~GPSManualLogger() override;

    // In states 0 and 1 only; false, nothing changed, when the GPS cannot be used.
    bool start();
    // Closes a log being recorded with its jobs; ends in state 1.
    void stop();

    // On the GPS thread; 0 only after it ended itself because no log could be opened.
    int onGPSUpdate() override;
};

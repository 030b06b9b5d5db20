// Automatic night mode: a background job that works out today's sunrise and sunset at the car's position once
// an hour (from the GPS, or without a fix from the position stored by the last computation), decides every five
// minutes whether it is night, and tells its listeners when that changes. A tap forces day for five minutes.
//
// Enabling, disabling, forcing day and adding listeners come from the UI thread; the runs from the shared job
// thread. Listeners are called on the thread that made the change, under the manager's lock.
#pragma once

#include "framework/base/IBackgroundJob.h"
#include "services/location/INightModeListener.h"

#include <platform/kernel.h>
#include <vector>

class GPS;

class NightModeManager : public IBackgroundJob {
public:
    static constexpr DWORD RunIntervalMs = 10000;
    static constexpr DWORD SunComputationIntervalMs = 3600000;
    static constexpr DWORD DecisionIntervalMs = 300000;
    // The registry values of the stored position, in the settings key: 8 raw bytes of a little-endian double
    // each, in a string value.
    static constexpr const wchar_t* StoredLongitudeValue = L"NightModeLongitude";
    static constexpr const wchar_t* StoredLatitudeValue = L"NightModeLatitude";

    // The GPS is not owned and must outlive the manager.
    explicit NightModeManager(GPS* gps);
    ~NightModeManager() override;
    NightModeManager(const NightModeManager&) = delete;
    NightModeManager& operator=(const NightModeManager&) = delete;

    void setEnabled(bool enabled);
    bool isEnabled();
    bool isNight();
    void forceDay();
    // A null listener and one already present are ignored.
    void addListener(INightModeListener* listener);
    // True when the GPS started; the manager then holds that start.
    bool startGps();

    // Always 0: the job runs until it is cancelled.
    HRESULT run(bool* stampFlag, BackgroundMgr::JobHelper* record) override;
    // The manager's owner deletes it, also when the job is still queued as its manager goes away.
    void cancel() override { }

private:
    // Lock held.
    void tellListeners(bool night);
    void stopHeldGps();
    // The position of a usable fix, which is stored, or else the stored one; false without either.
    bool findPosition(double& longitude, double& latitude);
    void decide(DWORD now);

    CRITICAL_SECTION m_lock;
    GPS* m_gps;
    bool m_holdsGpsStart = false;
    bool m_enabled = false;
    bool m_night = false;
    std::vector<INightModeListener*> m_listeners;
    bool m_sunTimesValid = false;
    int m_sunStatus = 0;
    double m_sunrise = 0;
    double m_sunset = 0;
    DWORD m_nextSunComputation = 0;
    DWORD m_nextDecision = 0;
};

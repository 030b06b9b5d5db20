// One opened GPS driver: a thread that plays the device's chosen source, keeps the last fix and signals each new
// one. It follows a change of the source while it runs.
#pragma once

#include "gps/GpsSourceSetting.h"
#include "platform/gpsapi.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace velmora::platform {

class GpsSession {
public:
    GpsSession(HANDLE newLocationEvent, HANDLE deviceStateEvent);
    ~GpsSession();
    GpsSession(const GpsSession&) = delete;
    GpsSession& operator=(const GpsSession&) = delete;

    void start();
    DWORD position(GPS_POSITION& out, DWORD maximumAgeMs) const;
    bool receiving() const;
    std::string sourceName() const;

private:
    using Clock = std::chrono::steady_clock;

    void run();
    void play(const GpsSourceSetting& setting);
    void playReplay(const GpsSourceSetting& setting);
    void playFix(const GpsSourceSetting& setting);
    void playGpsd(const GpsSourceSetting& setting);
    // Sleeps up to the duration; true when the session stops or the source changed meanwhile.
    bool pause(Clock::duration duration);
    bool interrupted();
    void publish(const GPS_POSITION& position);
    void signalState();

    HANDLE m_newLocationEvent;
    HANDLE m_deviceStateEvent;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    GPS_POSITION m_position {};
    Clock::time_point m_positionTime {};
    bool m_receiving = false;
    std::string m_sourceName;
    std::string m_settingText; // the stored setting being played
    Clock::time_point m_nextSettingCheck {};
    std::thread m_thread;
};

} // namespace velmora::platform

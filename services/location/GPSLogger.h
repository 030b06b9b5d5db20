// What both track loggers share: the open drive log, its points and web jobs, the state with its listener, and
// the drive's statistics.
//
// The loggers work on the GPS thread (their updates); start, stop and the queries come from the UI thread. The
// state and the log id are guarded by the state lock; the statistics are atomics, so the UI thread may read them
// while the GPS thread records.
#pragma once

#include "framework/base/RefPtr.h"
#include "services/location/GPS.h"
#include "services/location/IGPSLoggerStateListener.h"
#include "services/location/TrackPoint.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <platform/types.h>
#include <vector>

class GPSLogger {
public:
    // In km/h, or mph with useMiles; 0 before the drive has lasted a second.
    virtual float getAverageSpeed();
    // In kilometres, or miles with useMiles.
    virtual double getDistance();
    // Since the drive's first point; 0 before it.
    virtual std::int32_t getElapsedSeconds();
    virtual ~GPSLogger();

    // The open log's id in states 2 and above; E_FAIL otherwise.
    HRESULT getLogId(std::int32_t* id);
    int getState();
    void setListener(IGPSLoggerStateListener* listener);

    // Present UTC time in seconds since 1970.
    static std::int32_t now();

protected:
    GPSLogger(const RefPtr<GPS>& gps, IGPSLoggerStateListener* listener);

    void setState(int state);
    static bool createLogsFolder();
    // A new log for the present second (or one of the next four), "log.dat" held without sharing.
    bool openLog();
    // One unbuffered write of the record, so a killed process loses at most the point being written.
    bool appendPoint(double latitude, double longitude, double distanceKm, std::int32_t time);
    // Closes the file; with jobs, asks for the route image and both addresses. The log id becomes 0.
    void closeLog(bool withJobs);
    // Closes the file without jobs and removes the log's "log.dat" and folder.
    void discardLog();
    void postAddressJobForPosition(double latitude, double longitude);
    void postAddressJobForLog();
    // Appends the points in order up to the first failed write; they are dropped in any case.
    bool flushPending(std::vector<TrackPoint>& points);

    // Joins the GPS's listeners with a GPS start of its own; false, nothing changed, when the GPS is missing,
    // "logs" cannot be made or the GPS does not start.
    bool joinGps(IGPSStateListener* listener);
    // Leaves the listeners (not when on the GPS thread, where the update answers 0 instead) and gives back the
    // GPS start, only when it still holds it.
    void leaveGps(IGPSStateListener* listener, bool onGpsThread);

    // Records a usable fix beyond the dead zone from the last point; the first point of a drive passes
    // firstPoint. The point is written, or kept in pending when one is given.
    void recordPoint(double latitude, double longitude, bool firstPoint, std::vector<TrackPoint>* pending = nullptr);
    // Forgets the drive's distance, points and times.
    void clearTrack();

    RefPtr<GPS> m_gps;
    HANDLE m_logFile;
    std::int32_t m_logId = 0;
    std::mutex m_stateLock;
    int m_state = 0;
    std::atomic<IGPSLoggerStateListener*> m_listener;
    std::atomic<bool> m_holdsGpsStart { false };

    // The track, written on the GPS thread.
    std::atomic<double> m_distanceKm { 0 };
    double m_lastLatitude = 0;
    double m_lastLongitude = 0;
    std::atomic<std::int32_t> m_startTime { 0 };
    std::atomic<std::int32_t> m_lastTime { 0 };
};

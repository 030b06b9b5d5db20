/*
 * The common part of the track loggers: it holds a start on the shared GPS, writes points to a
 * drive log, keeps the running distance and times, and posts the map and address jobs. A derived
 * logger calls joinGps, then openLog, feeds positions through recordPoint, and ends with closeLog
 * or discardLog, followed by clearTrack before the next drive. The state lock guards the state and
 * the log id, but not the file handle.
 */
#include "services/location/GPSLogger.h"

#include "framework/base/BackgroundMgrRegistry.h"
#include "framework/base/InstallFolder.h"
#include "framework/base/TimeConversion.h"
#include "services/location/AddressFetcherJob.h"
#include "services/location/DriveLogStore.h"
#include "services/location/GoogleStaticMapRetriever.h"

#include <new>
#include <platform/files.h>
#include <platform/kernel.h>
#include <platform/time.h>

namespace {

constexpr double kMilesPerKilometre = 0.621371192;

// The shared job thread, without an interval; a refused job is deleted at once.
void submit(IBackgroundJob* job)
{
    // A null job, from a failed allocation, is passed over silently.
    if (job && !submitJob(0, job, 0, 0)) delete job;
}

} // namespace

GPSLogger::GPSLogger(const RefPtr<GPS>& gps, IGPSLoggerStateListener* listener)
    : m_gps(gps)
    , m_logFile(INVALID_HANDLE_VALUE)
    , m_listener(listener)
{
}

GPSLogger::~GPSLogger()
{
    if (m_logFile != INVALID_HANDLE_VALUE) CloseHandle(m_logFile);
}

std::int32_t GPSLogger::now()
{
    SYSTEMTIME time {};
    GetSystemTime(&time);
    return static_cast<std::int32_t>(secondsSince1970(time));
}

float GPSLogger::getAverageSpeed()
{
    // Runs to the last recorded point, not to the present, so standing still afterwards does not
    // lower the average.
    std::int32_t seconds = m_lastTime - m_startTime;
    if (seconds < 1) return 0;
    // The factor is 1/3600: 30 km in 1800 seconds is 0.5 hours, hence 60 km/h. With miles
    // configured, getDistance makes the result mph.
    float hours = static_cast<float>(seconds) * 0.00027777778f;
    return static_cast<float>(getDistance() / hours);
}

double GPSLogger::getDistance()
{
    double distance = m_distanceKm;
    return m_gps && m_gps->getConfig().useMiles ? distance * kMilesPerKilometre : distance;
}

std::int32_t GPSLogger::getElapsedSeconds()
{
    std::int32_t start = m_startTime;
    // A start time of 0 means no track, as clearTrack leaves it.
    if (start < 1) return 0;
    std::int32_t elapsed = now() - start;
    // The system clock may be set back during a drive; the result then stays at 0.
    return elapsed < 0 ? 0 : elapsed;
}

HRESULT GPSLogger::getLogId(std::int32_t* id)
{
    std::lock_guard lock(m_stateLock);
    // States 0 and 1 have no drive under way, so there is no id to report.
    if (m_state < 2) return E_FAIL;
    *id = m_logId;
    return S_OK;
}

int GPSLogger::getState()
{
    std::lock_guard lock(m_stateLock);
    return m_state;
}

void GPSLogger::setListener(IGPSLoggerStateListener* listener)
{
    m_listener = listener;
}

void GPSLogger::setState(int state)
{
    int old = 0;
    {
        std::lock_guard lock(m_stateLock);
        if (m_state == state) return;
        old = m_state;
        m_state = state;
    }
    // Called after the lock is released, so that the listener can ask for the state or log id.
    // Setting the same state again notifies nobody.
    if (IGPSLoggerStateListener* listener = m_listener) listener->onLoggerStateChanged(state, old);
}

bool GPSLogger::createLogsFolder()
{
    std::wstring folder = InstallFolder::instance()->getFolder() + L"logs";
    if (CreateDirectoryW(folder.c_str(), nullptr)) return true;
    // Creation also fails when the folder already exists, which is fine; a plain file of that name
    // is not.
    DWORD attributes = GetFileAttributesW(folder.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool GPSLogger::openLog()
{
    std::int32_t id = now();
    bool made = false;
    // Ids are start seconds and must be unique: if the folder for 1000 exists, 1001 is tried, up
    // to 1004.
    for (int attempt = 0; attempt < 5 && !made; ++attempt) {
        std::wstring folder = driveLogFolder(id);
        made = GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES && CreateDirectoryW(folder.c_str(), nullptr);
        if (!made) ++id;
    }
    if (!made) return false;
    HANDLE file = CreateFileW(
        driveLogFile(id, L"log.dat").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        // Leaves no empty folder behind that would be listed as a drive.
        RemoveDirectoryW(driveLogFolder(id).c_str());
        return false;
    }
    m_logFile = file;
    std::lock_guard lock(m_stateLock);
    m_logId = id;
    return true;
}

bool GPSLogger::appendPoint(double latitude, double longitude, double distanceKm, std::int32_t time)
{
    return writeTrackPoint(m_logFile, TrackPoint { latitude, longitude, distanceKm, time }) == S_OK;
}

void GPSLogger::closeLog(bool withJobs)
{
    if (m_logFile != INVALID_HANDLE_VALUE) {
        // Closed before the jobs are posted, since the file is opened without sharing and they
        // could not read it otherwise.
        CloseHandle(m_logFile);
        m_logFile = INVALID_HANDLE_VALUE;
        if (withJobs) {
            std::int32_t id = 0;
            {
                std::lock_guard lock(m_stateLock);
                id = m_logId;
            }
            if (id > 0) submit(new (std::nothrow) GoogleStaticMapRetriever(id));
            // Reads m_logId itself, so the id may be cleared only after this.
            postAddressJobForLog();
        }
    }
    std::lock_guard lock(m_stateLock);
    m_logId = 0;
}

void GPSLogger::discardLog()
{
    std::int32_t id = 0;
    {
        std::lock_guard lock(m_stateLock);
        // Copied first because closeLog sets it to 0; the file must be closed before it can be
        // deleted.
        id = m_logId;
    }
    closeLog(false);
    if (id <= 0) return;
    DeleteFileW(driveLogFile(id, L"log.dat").c_str());
    // Removes the folder only if it is empty, so it must follow the file's deletion.
    RemoveDirectoryW(driveLogFolder(id).c_str());
}

void GPSLogger::postAddressJobForPosition(double latitude, double longitude)
{
    std::int32_t id = 0;
    {
        std::lock_guard lock(m_stateLock);
        id = m_logId;
    }
    if (id > 0) submit(new (std::nothrow) AddressFetcherJob(id, latitude, longitude));
}

void GPSLogger::postAddressJobForLog()
{
    std::int32_t id = 0;
    {
        std::lock_guard lock(m_stateLock);
        id = m_logId;
    }
    if (id > 0) submit(new (std::nothrow) AddressFetcherJob(id));
}

// Writes in order and stops at the first failure; the list is emptied in either case, so unwritten
// points are not tried again.
bool GPSLogger::flushPending(std::vector<TrackPoint>& points)
{
    bool all = true;
    if (m_logFile != INVALID_HANDLE_VALUE) {
        for (const TrackPoint& point : points) {
            if (!appendPoint(point.latitude, point.longitude, point.distanceKm, point.time)) {
                all = false;
                break;
            }
        }
    }
    points.clear();
    return all;
}

bool GPSLogger::joinGps(IGPSStateListener* listener)
{
    if (!m_gps || !createLogsFolder() || m_gps->start() < 0) return false;
    // Remembers that one GPS start is owed a stop.
    m_holdsGpsStart = true;
    m_gps->addStateListener(listener);
    return true;
}

void GPSLogger::leaveGps(IGPSStateListener* listener, bool onGpsThread)
{
    if (!m_gps) return;
    // On the GPS thread the listener stays in the set here; returning 0 from onGPSUpdate takes it
    // out.
    if (!onGpsThread) m_gps->removeStateListener(listener);
    // The exchange lets only one caller give the start back, however often this is called.
    if (m_holdsGpsStart.exchange(false)) m_gps->stop();
}

void GPSLogger::recordPoint(double latitude, double longitude, bool firstPoint, std::vector<TrackPoint>* pending)
{
    if (!firstPoint) {
        double distance = GPS::distanceKm(m_lastLatitude, m_lastLongitude, latitude, longitude);
        // The last position stays put for a dropped point, so slow movement adds up: with a dead
        // zone of 0.05 km, a point 0.03 km away is dropped and the next, 0.06 km away, is
        // recorded. Written as a negation, the test also drops a NaN distance.
        if (!(distance > m_gps->getConfig().deadzoneKm)) return;
        m_distanceKm = m_distanceKm + distance;
    }
    m_lastLatitude = latitude;
    m_lastLongitude = longitude;
    std::int32_t time = now();
    m_lastTime = time;
    TrackPoint point { latitude, longitude, m_distanceKm, time };
    // A held-back point already counts in the distance and last position; only its writing is
    // deferred to flushPending.
    if (pending)
        pending->push_back(point);
    else
        appendPoint(point.latitude, point.longitude, point.distanceKm, point.time);
}

void GPSLogger::clearTrack()
{
    m_distanceKm = 0;
    m_lastLatitude = 0;
    m_lastLongitude = 0;
    m_startTime = 0;
    m_lastTime = 0;
}

/*
 * Keeps one reader thread on the GPS device and shares it among users through a start count. The
 * thread waits on three events: new data makes it fetch a position, store it under the position
 * lock and call the listeners, while the getters work from that stored copy. The last stop signals
 * the thread and moves it from m_thread to m_endingThread; reapEndingThread then waits for it and
 * starts a successor if a start arrived meanwhile. The start lock guards the count and both thread
 * slots.
 */
#include "services/location/GPS.h"
#include "framework/base/CriticalSectionLock.h"

#include "framework/base/ThreadManager.h"
#include "framework/host/ZanPowerControl.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr float s_kmhPerKnot = 1.852f;
constexpr float s_mphPerKnot = 1.1507795f;
constexpr float s_lowestHdop = 1.0f;
constexpr float s_highestHdop = 50.0f;
constexpr double s_radiansPerDegree = 0.0174532925;
// The diameter, not the radius: it takes in the factor 2 of the haversine formula in distanceKm.
constexpr double s_earthDiameterKm = 12742.02;
constexpr DWORD s_fixBits = GPS_VALID_LATITUDE | GPS_VALID_LONGITUDE | GPS_VALID_HORIZONTAL_DILUTION_OF_PRECISION;

HANDLE autoResetEvent()
{
    // Auto-reset and initially unsignalled: a wait that returns for an event also clears it, so
    // one stop signal ends one reader.
    return CreateEventW(nullptr, FALSE, FALSE, nullptr);
}

} // namespace

GPS::GPS(ZanPowerControl* powerControl, GPSConfig config)
    : GPS(powerControl, config, createGPSDevice())
{
}

// A failed event creation is not reported here; start checks the handles and the device and
// returns E_OUTOFMEMORY.
GPS::GPS(ZanPowerControl* powerControl, GPSConfig config, IGPSDevice* device)
    : m_newDataEvent(autoResetEvent())
    , m_stateEvent(autoResetEvent())
    , m_stopEvent(autoResetEvent())
    , m_device(device)
    , m_powerControl(powerControl)
    , m_config(config)
{
    InitializeCriticalSection(&m_listenerLock);
    InitializeCriticalSection(&m_positionLock);
    InitializeCriticalSection(&m_startLock);
    InitializeCriticalSection(&m_reapLock);
    if (m_powerControl != nullptr) m_powerControl->addRef();
}

GPS::~GPS()
{
    {
        CriticalSectionLock lock(m_startLock);
        // With the count at zero, reapEndingThread cannot start another reader during destruction.
        m_startCount = 0;
        if (m_thread != nullptr) {
            SetEvent(m_stopEvent);
            m_endingThread = m_thread;
            m_thread = nullptr;
            m_running = false;
        }
    }
    // Must come after the start lock is released, since it takes the reap lock first, and before
    // the events are closed, since the reader still waits on them.
    reapEndingThread();
    for (HANDLE event : { m_newDataEvent, m_stateEvent, m_stopEvent }) {
        if (event != nullptr) CloseHandle(event);
    }
    m_device.reset();
    if (m_powerControl != nullptr) m_powerControl->release();
    DeleteCriticalSection(&m_reapLock);
    DeleteCriticalSection(&m_startLock);
    DeleteCriticalSection(&m_positionLock);
    DeleteCriticalSection(&m_listenerLock);
}

HRESULT GPS::start()
{
    if (!m_device || m_newDataEvent == nullptr || m_stateEvent == nullptr || m_stopEvent == nullptr)
        return E_OUTOFMEMORY;
    bool reader = onReaderThread();
    for (;;) {
        // The reader thread skips this, as it would be waiting for its own end.
        if (!reader) reapEndingThread();
        CriticalSectionLock lock(m_startLock);
        if (m_startCount > 0 || m_thread != nullptr) {
            ++m_startCount;
            return S_OK;
        }
        if (m_endingThread != nullptr && !reader) continue; // stopped again meanwhile: wait for that one too
        ++m_startCount;
        // Only while nobody waits for the old thread can it be taken back. Clearing the stop event
        // makes its next wait carry on instead of leaving the loop.
        if (m_endingThread != nullptr && !m_reaping) {
            // Started again from the reader's own listeners before it left its loop: it just goes on.
            ResetEvent(m_stopEvent);
            m_thread = m_endingThread;
            m_endingThread = nullptr;
            m_running = true;
            return S_OK;
        }
        // A reader being waited for: the waiter starts the next one.
        if (m_endingThread != nullptr) return S_OK;
        HRESULT result = startReader();
        // Takes back the increment above, so that a failed start needs no matching stop.
        if (FAILED(result)) --m_startCount;
        return result;
    }
}

void GPS::stop()
{
    bool reap = false;
    {
        CriticalSectionLock lock(m_startLock);
        // A surplus stop is ignored, so the count never falls below zero here.
        if (m_startCount <= 0) return;
        --m_startCount;
        if (m_startCount == 0 && m_thread != nullptr) {
            SetEvent(m_stopEvent);
            m_endingThread = m_thread;
            m_thread = nullptr;
            m_running = false;
        }
        // The reader itself cannot wait for its own end: it leaves once its listeners have returned.
        reap = m_endingThread != nullptr && !onReaderThread();
    }
    if (reap) reapEndingThread();
}

HRESULT GPS::startReader()
{
    // A reader that could not open the device never took its stop signal.
    ResetEvent(m_stopEvent);
    m_running = true;
    HRESULT result = ThreadManager::instance()->startThread(readerProc, &m_thread, this);
    if (FAILED(result)) {
        m_thread = nullptr;
        m_running = false;
    }
    return result;
}

// The reap lock admits one waiter at a time; a second caller blocks until the first is done and
// then normally finds the slot empty.
void GPS::reapEndingThread()
{
    CriticalSectionLock reapLock(m_reapLock);
    IZanThread* ending = nullptr;
    {
        CriticalSectionLock lock(m_startLock);
        ending = m_endingThread;
        // Tells a start made on the reader thread that this thread is already being waited for and
        // can no longer be resumed.
        m_reaping = ending != nullptr;
    }
    if (ending == nullptr) return;
    // Waits on a local copy without the start lock, because a listener on the ending thread may
    // need that lock for its own start or stop.
    ThreadManager::instance()->stopThread(&ending);
    CriticalSectionLock lock(m_startLock);
    m_endingThread = nullptr;
    m_reaping = false;
    // A start made during the wait only raised the count; it is honoured here. If the new reader
    // fails, the count returns to zero so that a later start tries afresh.
    if (m_startCount > 0 && m_thread == nullptr && FAILED(startReader())) m_startCount = 0;
}

bool GPS::onReaderThread() const
{
    // The id is 0 while no reader runs, which matches no real thread.
    return m_readerThreadId.load() == GetCurrentThreadId();
}

bool GPS::isRunning()
{
    return m_running.load();
}

DWORD WINAPI GPS::readerProc(LPVOID parameter)
{
    static_cast<GPS*>(parameter)->read();
    return 0;
}

void GPS::read()
{
    m_readerThreadId = GetCurrentThreadId();
    if (m_device->open(m_newDataEvent, m_stateEvent, nullptr, 0)) {
        if (m_powerControl != nullptr) m_powerControl->addClient(0, this);
        HANDLE events[] = { m_newDataEvent, m_stateEvent, m_stopEvent };
        for (;;) {
            // Wakes for any one event, and the lowest signalled index wins: with new data and stop
            // both set, the position is read first and the next wait returns the stop. A state
            // event merely wakes the loop.
            DWORD result = WaitForMultipleObjects(3, events, FALSE, INFINITE);
            if (result == WAIT_OBJECT_0) readPosition();
            if (result == WAIT_OBJECT_0 + 2) break;
        }
        if (m_powerControl != nullptr) m_powerControl->removeClient(this);
        m_device->close();
    }
    m_readerThreadId = 0;
}

void GPS::readPosition()
{
    GPS_POSITION position;
    std::memset(&position, 0, sizeof(position));
    // The driver needs version and size filled in to know the layout of the structure it is given.
    position.dwVersion = GPS_VERSION_1;
    position.dwSize = sizeof(position);
    // A failed read keeps the previous position and tells no listener.
    if (m_device->getPosition(&position, 0, 0) != ERROR_SUCCESS) return;
    {
        CriticalSectionLock lock(m_positionLock);
        m_position = position;
    }
    notifyListeners();
}

// Listeners may add or remove listeners from within their call: the walk goes over a copy and skips any that
// left the set meanwhile.
void GPS::notifyListeners()
{
    // Held throughout the calls. The owning thread can enter it again, so listeners may change the
    // set, while removeStateListener on another thread waits for the walk to end; once it returns,
    // that listener is not called again.
    CriticalSectionLock lock(m_listenerLock);
    std::vector<IGPSStateListener*> walk = m_listeners;
    for (IGPSStateListener* listener : walk) {
        if (std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end()) continue;
        // A listener that returns 0 is dropped from the set.
        if (listener->onGPSUpdate() == 0) std::erase(m_listeners, listener);
    }
}

void GPS::addStateListener(IGPSStateListener* listener)
{
    CriticalSectionLock lock(m_listenerLock);
    // A listener already present is not added twice, so it gets one call per position.
    if (listener == nullptr || std::find(m_listeners.begin(), m_listeners.end(), listener) != m_listeners.end()) return;
    m_listeners.push_back(listener);
}

void GPS::removeStateListener(IGPSStateListener* listener)
{
    CriticalSectionLock lock(m_listenerLock);
    std::erase(m_listeners, listener);
}

HRESULT GPS::getPosition(double* latitude, double* longitude, float* speedKmh)
{
    CriticalSectionLock lock(m_positionLock);
    // All three bits must be set: latitude and longitude without a valid HDOP still fail, as the
    // limit below could not be checked.
    if ((m_position.dwValidFields & s_fixBits) != s_fixBits) return E_FAIL;
    if (m_position.flHorizontalDilutionOfPrecision > m_config.maxHdop) return E_FAIL;
    if (latitude != nullptr) *latitude = m_position.dblLatitude;
    if (longitude != nullptr) *longitude = m_position.dblLongitude;
    // Always km/h: the loggers compare it with their km/h thresholds.
    if (speedKmh != nullptr)
        *speedKmh = (m_position.dwValidFields & GPS_VALID_SPEED) != 0 ? m_position.flSpeed * s_kmhPerKnot : 0.0f;
    return S_OK;
}

// Follows the configured unit, unlike getPosition: 10 knots give about 11.5 mph or 18.5 km/h.
HRESULT GPS::getSpeed(float* speed)
{
    CriticalSectionLock lock(m_positionLock);
    if ((m_position.dwValidFields & GPS_VALID_SPEED) == 0 || speed == nullptr) return E_FAIL;
    *speed = m_position.flSpeed * (m_config.useMiles != 0 ? s_mphPerKnot : s_kmhPerKnot);
    return S_OK;
}

float GPS::getHdop()
{
    CriticalSectionLock lock(m_positionLock);
    if ((m_position.dwValidFields & GPS_VALID_HORIZONTAL_DILUTION_OF_PRECISION) == 0) return s_highestHdop;
    // A reported 0.4 becomes 1 and 72 becomes 50.
    return std::clamp(m_position.flHorizontalDilutionOfPrecision, s_lowestHdop, s_highestHdop);
}

// Great-circle distance by the haversine formula, from degrees. One degree of latitude on the same
// meridian gives a half angle of 0.0087266 and so about 111.2 km.
double GPS::distanceKm(double latitude1, double longitude1, double latitude2, double longitude2)
{
    double phi1 = latitude1 * s_radiansPerDegree;
    double phi2 = latitude2 * s_radiansPerDegree;
    double halfLatitude = (phi2 - phi1) / 2;
    double halfLongitude = (longitude2 - longitude1) * s_radiansPerDegree / 2;
    double h = std::sin(halfLatitude) * std::sin(halfLatitude)
        + std::cos(phi1) * std::cos(phi2) * std::sin(halfLongitude) * std::sin(halfLongitude);
    // Rounding can push h just above 1 for nearly opposite points, where asin would return NaN.
    return s_earthDiameterKm * std::asin(std::sqrt(std::min(h, 1.0)));
}

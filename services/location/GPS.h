// The one reader of the GPS receiver: a thread of its own keeps the last position and tells the listeners of each
// new one. Users share the reader by a counted start and stop; while the thread runs the device is kept awake.
#pragma once

#include "framework/base/IZanThread.h"
#include "framework/base/RefObject.h"
#include "framework/host/IZanPowerControlCallback.h"
#include "services/location/GPSConfig.h"
#include "services/location/IGPSDevice.h"
#include "services/location/IGPSStateListener.h"

#include <atomic>
#include <memory>
#include <platform/gpsapi.h>
#include <platform/kernel.h>
#include <vector>

class ZanPowerControl;

class GPS : public RefObject, public IZanPowerControlCallback {
public:
    GPS(ZanPowerControl* powerControl, GPSConfig config);
    // The device is taken over; tests give one of their own here.
    GPS(ZanPowerControl* powerControl, GPSConfig config, IGPSDevice* device);
    ~GPS() override;

    // 0, or the thread start's failure code; a failed start leaves the count as it was.
    HRESULT start();
    void stop();

    // Latitude and longitude in degrees and the speed in km/h (0 without a valid speed); E_FAIL, outputs
    // untouched, without a position whose HDOP is within the limit.
    HRESULT getPosition(double* latitude, double* longitude, float* speedKmh);
    // In mph or km/h as the configuration says; E_FAIL without a valid speed.
    HRESULT getSpeed(float* speed);
    // Within 1 to 50; 50 without a valid HDOP.
    float getHdop();
    static double distanceKm(double latitude1, double longitude1, double latitude2, double longitude2);

    void addStateListener(IGPSStateListener* listener);
    void removeStateListener(IGPSStateListener* listener);
    void setUseMiles(bool useMiles) { m_config.useMiles = useMiles ? 1 : 0; }
    // The limits as they are now; the loggers take them afresh on every update.
    GPSConfig getConfig() const { return m_config; }

    // True while the reader thread exists, which keeps the device awake.
    bool isRunning();
    bool wantsKeepAwake() override { return isRunning(); }

private:
    static DWORD WINAPI readerProc(LPVOID parameter);
    void read();
    void readPosition();
    void notifyListeners();
    bool onReaderThread() const;
    // Start lock held.
    HRESULT startReader();
    // No lock held: waits for the stopped reader to end, outside the start lock so that its listeners may still
    // start and stop; a start made meanwhile from that reader gets a fresh one.
    void reapEndingThread();

    HANDLE m_newDataEvent;
    HANDLE m_stateEvent;
    HANDLE m_stopEvent;
    std::vector<IGPSStateListener*> m_listeners;
    CRITICAL_SECTION m_listenerLock;
    GPS_POSITION m_position {};
    CRITICAL_SECTION m_positionLock;
    IZanThread* m_thread = nullptr;
    // A reader stopped from its own thread: it ends by itself, and is waited for before another starts.
    IZanThread* m_endingThread = nullptr;
    bool m_reaping = false;
    CRITICAL_SECTION m_reapLock; // taken before the start lock
    std::atomic<DWORD> m_readerThreadId { 0 };
    std::atomic<bool> m_running { false };
    std::unique_ptr<IGPSDevice> m_device;
    ZanPowerControl* m_powerControl;
    GPSConfig m_config;
    LONG m_startCount = 0;
    CRITICAL_SECTION m_startLock;
};

// The platform's GPS driver behind IGPSDevice.
#pragma once

#include "services/location/IGPSDevice.h"

// Implements IGPSDevice on the platform's GPS driver, owning one device handle from a successful
// open until close, the next open or destruction.
class GPSIntermediateDriver : public IGPSDevice {
public:
    GPSIntermediateDriver() = default;
    ~GPSIntermediateDriver() override;
    // A copy would hold the same handle and close it a second time.
    GPSIntermediateDriver(const GPSIntermediateDriver&) = delete;
    GPSIntermediateDriver& operator=(const GPSIntermediateDriver&) = delete;

    bool open(HANDLE newDataEvent, HANDLE stateEvent, LPCWSTR deviceName, DWORD flags) override;
    DWORD close() override;
    DWORD getPosition(GPS_POSITION* position, DWORD maximumAgeMs, DWORD flags) override;
    DWORD getDeviceState(GPS_DEVICE* device) override;

private:
    HANDLE m_device = nullptr;
};

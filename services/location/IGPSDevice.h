// The receiver as the GPS reader uses it.
#pragma once

#include <platform/gpsapi.h>

class IGPSDevice {
public:
    virtual ~IGPSDevice() = default;
    virtual bool open(HANDLE newDataEvent, HANDLE stateEvent, LPCWSTR deviceName, DWORD flags) = 0;
    virtual DWORD close() = 0;
    // An error number, 0 when the record was filled.
    virtual DWORD getPosition(GPS_POSITION* position, DWORD maximumAgeMs, DWORD flags) = 0;
    virtual DWORD getDeviceState(GPS_DEVICE* device) = 0;
};

// The platform's driver; null when out of memory.
IGPSDevice* createGPSDevice();

/*
 * Passes each IGPSDevice call to the platform's GPS functions and keeps the device handle between
 * open and close.
 */
#include "services/location/GPSIntermediateDriver.h"

#include <new>

IGPSDevice* createGPSDevice()
{
    // Gives null when memory runs out; GPS::start turns that into E_OUTOFMEMORY.
    return new (std::nothrow) GPSIntermediateDriver();
}

GPSIntermediateDriver::~GPSIntermediateDriver()
{
    close();
}

bool GPSIntermediateDriver::open(HANDLE newDataEvent, HANDLE stateEvent, LPCWSTR deviceName, DWORD flags)
{
    // An open device is closed first, so that its handle is never lost.
    close();
    m_device = GPSOpenDevice(newDataEvent, stateEvent, deviceName, flags);
    return m_device != nullptr;
}

DWORD GPSIntermediateDriver::close()
{
    // Lets open and the destructor call close without checking whether a device is open.
    if (m_device == nullptr) return ERROR_INVALID_HANDLE;
    DWORD result = GPSCloseDevice(m_device);
    m_device = nullptr;
    return result;
}

DWORD GPSIntermediateDriver::getPosition(GPS_POSITION* position, DWORD maximumAgeMs, DWORD flags)
{
    return GPSGetPosition(m_device, position, maximumAgeMs, flags);
}

DWORD GPSIntermediateDriver::getDeviceState(GPS_DEVICE* device)
{
    return GPSGetDeviceState(device);
}

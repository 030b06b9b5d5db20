// The GPS driver: one position record per fix, signalled through kernel events. The source of the fixes
// (a receiver behind gpsd, a recorded NMEA log or a fixed position) is chosen per device by "velmora-device gps".
#pragma once

#include "platform/types.h"

#define GPS_VERSION_1 1

// Bits of GPS_POSITION::dwValidFields.
#define GPS_VALID_UTC_TIME 0x00000001u
#define GPS_VALID_LATITUDE 0x00000002u
#define GPS_VALID_LONGITUDE 0x00000004u
#define GPS_VALID_SPEED 0x00000008u
#define GPS_VALID_HEADING 0x00000010u
#define GPS_VALID_HORIZONTAL_DILUTION_OF_PRECISION 0x00000200u

// One fix. Callers set dwVersion and dwSize before asking; a field counts only when its valid bit is set.
struct GPS_POSITION {
    DWORD dwVersion;
    DWORD dwSize;
    DWORD dwValidFields;
    DWORD dwFlags;
    SYSTEMTIME stUTCTime;
    double dblLatitude; // degrees, north positive
    double dblLongitude; // degrees, east positive
    float flSpeed; // knots
    float flHeading; // degrees from true north
    float flHorizontalDilutionOfPrecision;
    DWORD dwReserved[71];
};
static_assert(sizeof(GPS_POSITION) == 344, "callers ask for the record by this size");

#define GPS_SERVICE_STATE_OFF 0u
#define GPS_SERVICE_STATE_ON 1u
#define GPS_DEVICE_STATE_UNKNOWN 0u
#define GPS_DEVICE_STATE_RECEIVING 1u

struct GPS_DEVICE {
    DWORD dwVersion;
    DWORD dwSize;
    DWORD dwServiceState;
    DWORD dwDeviceState;
    WCHAR szSourceName[64]; // "replay", "gpsd" or "fix"
};

// Opens the driver. newLocationEvent is set once per fix, deviceStateEvent when the source or its state changes
// (either may be null). Succeeds whether or not the source gives data yet; null with the last error set otherwise.
VELMORA_PLATFORM_API HANDLE GPSOpenDevice(
    HANDLE newLocationEvent, HANDLE deviceStateEvent, LPCWSTR deviceName, DWORD flags);
// The last fix of the device; fields older than maximumAgeMs (0: any age) lose their valid bits. Returns an error
// number (ERROR_SUCCESS when the record was filled).
VELMORA_PLATFORM_API DWORD GPSGetPosition(HANDLE device, GPS_POSITION* position, DWORD maximumAgeMs, DWORD flags);
VELMORA_PLATFORM_API DWORD GPSGetDeviceState(GPS_DEVICE* device);
VELMORA_PLATFORM_API DWORD GPSCloseDevice(HANDLE device);

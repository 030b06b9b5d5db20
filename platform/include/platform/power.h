// Power management of the device: the system power state, power requirements on its devices, the idle timer and
// its time-outs, power notifications, and the point-to-point message queues that carry them.
#pragma once

#include "platform/types.h"

#include <optional>
#include <string>
#include <vector>

// Message queues. A read end is waitable: it is signalled while a message waits in the queue.
#define MSGQUEUE_NOPRECOMMIT 0x00000001u
#define MSGQUEUE_ALLOW_BROKEN 0x00000002u
// A message written with this flag is read before the ordinary ones; ReadMsgQueue reports it the same way.
#define MSGQUEUE_MSGALERT 0x00000001u

struct MSGQUEUEOPTIONS {
    DWORD dwSize; // sizeof(MSGQUEUEOPTIONS)
    DWORD dwFlags; // MSGQUEUE_NOPRECOMMIT, MSGQUEUE_ALLOW_BROKEN
    DWORD dwMaxMessages; // 0: as many as the system allows
    DWORD cbMaxMessage; // the largest message in bytes
    BOOL bReadAccess; // the read end, or a write end
};
using LPMSGQUEUEOPTIONS = MSGQUEUEOPTIONS*;

// A named queue is shared by every process of the device that opens the name (a second open succeeds with
// GetLastError() == ERROR_ALREADY_EXISTS); an unnamed one receives what the platform sends it. The handle is closed
// with CloseMsgQueue or CloseHandle.
VELMORA_PLATFORM_API HANDLE CreateMsgQueue(LPCWSTR name, LPMSGQUEUEOPTIONS options);
// Takes the next message from a read end, waiting at most timeout milliseconds (0: not at all; INFINITE). A message
// larger than the buffer is taken and dropped (ERROR_INSUFFICIENT_BUFFER); an empty queue gives ERROR_TIMEOUT.
VELMORA_PLATFORM_API BOOL ReadMsgQueue(
    HANDLE queue, LPVOID buffer, DWORD bufferSize, LPDWORD bytesRead, DWORD timeout, DWORD* flags);
// Puts a message into a write end, waiting at most timeout milliseconds for room (ERROR_TIMEOUT when it stays full).
VELMORA_PLATFORM_API BOOL WriteMsgQueue(HANDLE queue, LPVOID data, DWORD size, DWORD timeout, DWORD flags);
VELMORA_PLATFORM_API BOOL CloseMsgQueue(HANDLE queue);

// Device power states, from full power (D0) to off (D4).
enum CEDEVICE_POWER_STATE : int {
    PwrDeviceUnspecified = -1,
    D0 = 0,
    D1 = 1,
    D2 = 2,
    D3 = 3,
    D4 = 4,
    PwrDeviceMaximum = 5,
};
// The device of a requirement is given by its name ("BKL1:").
#define POWER_NAME 0x00000001u

// Holds the device at the given state or a higher one while the handle lives; the requirement ends with
// ReleasePowerRequirement (or CloseHandle) and with the process. Null with the last error on failure.
VELMORA_PLATFORM_API HANDLE SetPowerRequirement(
    LPCWSTR device, CEDEVICE_POWER_STATE state, ULONG deviceFlags, LPVOID systemState, ULONG stateFlags);
// ERROR_SUCCESS, or ERROR_INVALID_HANDLE for a handle that is no power requirement.
VELMORA_PLATFORM_API DWORD ReleasePowerRequirement(HANDLE requirement);

// System power state flags.
#define POWER_STATE_ON 0x00010000u
#define POWER_STATE_OFF 0x00020000u
#define POWER_STATE_CRITICAL 0x00040000u
#define POWER_STATE_BOOT 0x00080000u
#define POWER_STATE_IDLE 0x00100000u
#define POWER_STATE_SUSPEND 0x00200000u
#define POWER_STATE_UNATTENDED 0x00400000u
#define POWER_STATE_RESET 0x00800000u
#define POWER_STATE_USERIDLE 0x01000000u
#define POWER_STATE_BACKLIGHTON 0x02000000u
#define POWER_STATE_PASSWORD 0x10000000u

// The name of the present system power state into name (nameLength characters, terminated) and its flags.
// ERROR_SUCCESS or the error.
VELMORA_PLATFORM_API DWORD GetSystemPowerState(LPWSTR name, DWORD nameLength, LPDWORD flags);

// Tells the device that the user is still there, so it does not fall idle.
VELMORA_PLATFORM_API void SystemIdleTimerReset();

// The idle time-outs in seconds (0: never), read into the DWORD that value points to.
#define SPI_GETBATTERYIDLETIMEOUT 252u
#define SPI_GETEXTERNALIDLETIMEOUT 254u
#define SPI_GETWAKEUPIDLETIMEOUT 256u
VELMORA_PLATFORM_API BOOL SystemParametersInfoW(UINT action, UINT parameter, LPVOID value, UINT update);

// Power notifications, written into a message queue as POWER_BROADCAST records.
#define PBT_TRANSITION 0x00000001u
#define PBT_RESUME 0x00000002u
#define PBT_POWERSTATUSCHANGE 0x00000004u
#define PBT_POWERINFOCHANGE 0x00000008u
#define POWER_NOTIFY_ALL 0xFFFFFFFFu

// PBT_TRANSITION: Flags are the new state's flags and SystemPowerState its name, Length bytes with the terminator.
// PBT_POWERINFOCHANGE: a POWER_BROADCAST_POWER_INFO of Length bytes in place of the name.
struct POWER_BROADCAST {
    DWORD Message;
    DWORD Flags;
    DWORD Length;
    WCHAR SystemPowerState[1];
};

#define AC_LINE_OFFLINE 0x00u
#define AC_LINE_ONLINE 0x01u
struct POWER_BROADCAST_POWER_INFO {
    BYTE bACLineStatus;
};

// Asks for the notifications of the given kinds (PBT_* bits) into the read end of a queue. Null with the last
// error on failure.
VELMORA_PLATFORM_API HANDLE RequestPowerNotifications(HANDLE queue, DWORD flags);
VELMORA_PLATFORM_API BOOL StopPowerNotifications(HANDLE request);

namespace velmora::platform {

// What the device does when the world acts on it (the device tool). Each returns false with the last error set.
// The backlight going off or on, as the power key does it: a change is sent as PBT_TRANSITION.
VELMORA_PLATFORM_API bool setDeviceBacklight(bool on);
// External power connected or removed: bit 0x2 of "Main" under HKLM "System\State\Battery", and PBT_POWERINFOCHANGE.
// From then on the host no longer sets it (see setDeviceFollowsHostPower).
VELMORA_PLATFORM_API bool setDeviceExternalPower(bool on);
// External power follows the host's mains or USB supply where the host has one (/sys/class/power_supply): set now,
// and followed by every process that asks for PBT_POWERINFOCHANGE, until setDeviceExternalPower.
VELMORA_PLATFORM_API bool setDeviceFollowsHostPower();
// The idle time-outs in seconds, each at most maximumIdleTimeout.
VELMORA_PLATFORM_API bool setDeviceIdleTimeouts(DWORD battery, DWORD external, DWORD wakeUp);
inline constexpr DWORD maximumIdleTimeout = 86400;

struct DevicePowerClaim {
    std::wstring what; // a requirement's device and state ("BKL1: D0"), or a request's notification kinds
    DWORD processId;
    std::string program;
};

struct DevicePowerStatus {
    bool backlightOn;
    bool externalPower;
    std::wstring stateName;
    DWORD stateFlags;
    DWORD batteryIdleTimeout;
    DWORD externalIdleTimeout;
    DWORD wakeUpIdleTimeout;
    ULONGLONG idleTimerResets;
    DWORD lastIdleTimerResetTick;
    std::vector<DevicePowerClaim> requirements;
    std::vector<DevicePowerClaim> notificationRequests;
};

// The device's power state with the requirements and requests that live processes hold; none without a device.
VELMORA_PLATFORM_API std::optional<DevicePowerStatus> devicePowerStatus();

} // namespace velmora::platform

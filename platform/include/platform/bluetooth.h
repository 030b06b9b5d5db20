// Bluetooth on the device: connection notifications into a message queue, and what the device does when a paired
// car kit acts on it (the device tool). No Bluetooth stack feeds the device here: its state values, paired devices,
// reachability and remote-control keys are set from outside.
#pragma once

#include "platform/types.h"

#include <optional>
#include <string>

// A device address: the 48-bit address in the low bits.
using BT_ADDR = ULONGLONG;

// Event classes a request asks for.
#define BTE_CLASS_CONNECTIONS 0x00000001u
#define BTE_CLASS_DEVICE 0x00000002u

// Event ids.
#define BTE_CONNECTION 100u
#define BTE_DISCONNECTION 101u
#define BTE_KEY_NOTIFY 200u

// One event as it is written into the queue: 72 bytes. Connection events carry a BTEVENT_CONNECTION in
// baEventData.
struct BTEVENT {
    DWORD dwEventId;
    DWORD dwReserved;
    BYTE baEventData[64];
};

struct BTEVENT_CONNECTION {
    DWORD dwSize; // sizeof(BTEVENT_CONNECTION)
    DWORD dwReserved;
    BT_ADDR bta;
};

// Asks for the events of the classes (BTE_CLASS_* bits) into the read end of a message queue whose messages hold
// a BTEVENT. Null with the last error on failure; the request ends with StopBluetoothNotifications, CloseHandle or
// the process.
VELMORA_PLATFORM_API HANDLE RequestBluetoothNotifications(DWORD classes, HANDLE queue);
VELMORA_PLATFORM_API BOOL StopBluetoothNotifications(HANDLE request);

namespace velmora::platform {

// The remote-control queue a car kit's keys arrive in: 24-byte messages, the first word 124, the key's code in the
// low 16 bits of the second word.
inline constexpr wchar_t bluetoothRemoteControlQueue[] = L"Avrcp10MsgQ";
inline constexpr DWORD bluetoothRemoteKeyMessage = 124;

enum class BluetoothProfile {
    StereoAudio, // A2DP
    AudioGateway, // hands-free
};

struct BluetoothDevice {
    BT_ADDR address;
    std::wstring name;
};

// Each returns false with the last error set.
// The "Bluetooth" state flags under HKLM "System\State\Hardware"; a change sends connection events.
VELMORA_PLATFORM_API bool setBluetoothState(DWORD flags);
// The paired device of a profile, or none: its name under the device's key, then its "Address".
VELMORA_PLATFORM_API bool setBluetoothDevice(BluetoothProfile profile, const std::optional<BluetoothDevice>& device);
// Whether the device answers service lookups (so far as the device tool says; unknown devices are asked through
// the host's adapter, when it has one).
VELMORA_PLATFORM_API bool setBluetoothReachable(BT_ADDR address, bool reachable);
// Sends a remote-control key into the remote-control queue; ERROR_DEVICE_NOT_AVAILABLE when no one reads it.
VELMORA_PLATFORM_API bool sendBluetoothRemoteKey(WORD code);

// "00:11:22:aa:bb:cc" or "001122AABBCC"; none for anything else.
VELMORA_PLATFORM_API std::optional<BT_ADDR> parseBluetoothAddress(const std::string& text);

} // namespace velmora::platform

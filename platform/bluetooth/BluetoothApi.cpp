// The Bluetooth notification calls, and what the device does when a paired car kit acts on it.
#include "bluetooth/BluetoothNotifications.h"
#include "bluetooth/ReachableDevices.h"
#include "kernel/ObjectLookup.h"
#include "platform/bluetooth.h"
#include "platform/kernel.h"
#include "platform/power.h"
#include "platform/registry.h"
#include "power/MessageQueueObject.h"
#include "registry/WritableKey.h"

#include <cctype>
#include <cinttypes>
#include <cstdlib>
#include <cstdio>
#include <cstring>

using namespace velmora::platform;

namespace {

constexpr wchar_t kHardwareKey[] = L"System\\State\\Hardware";
constexpr wchar_t kStateValue[] = L"Bluetooth";
constexpr wchar_t kStereoAudioKey[] = L"Software\\Microsoft\\Bluetooth\\A2DP\\Devices\\1";
constexpr wchar_t kAudioGatewayKey[] = L"Software\\Microsoft\\Bluetooth\\AudioGateway\\Devices\\1";
constexpr DWORD kRemoteKeyMessageSize = 24;
// Six bytes, the most that the 12 hex digits of a device key can hold.
constexpr BT_ADDR kLargestAddress = 0xFFFFFFFFFFFFull;

// Pads the address to 12 lower-case hex digits: 0x1122AABBCC ends the key as 001122aabbcc. The
// whole key then takes 48 characters of the 64.
std::wstring deviceKey(BT_ADDR address)
{
    wchar_t key[64];
    std::swprintf(key, 64, L"Software\\Microsoft\\Bluetooth\\Device\\%012" PRIx64, static_cast<std::uint64_t>(address));
    return key;
}

// An address of 0 is passed for events that name no device, such as a state change or a removed
// device.
void sendConnectionEvent(DWORD eventId, BT_ADDR address)
{
    BTEVENT event {};
    event.dwEventId = eventId;
    BTEVENT_CONNECTION connection { sizeof(BTEVENT_CONNECTION), 0, address };
    std::memcpy(event.baEventData, &connection, sizeof connection);
    broadcastBluetoothEvent(BTE_CLASS_CONNECTIONS, event);
}

} // namespace

HANDLE RequestBluetoothNotifications(DWORD classes, HANDLE queue)
{
    std::shared_ptr<MessageQueueObject> object = lookupObjectAs<MessageQueueObject>(queue);
    if (!object) return nullptr;
    // Events are delivered into the queue for the caller to read, so the handle must be a read
    // end. A request for no class could not match an event.
    if (!object->readAccess() || classes == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return requestBluetoothNotifications(*object, classes);
}

BOOL StopBluetoothNotifications(HANDLE request)
{
    return stopBluetoothNotifications(request) ? TRUE : FALSE;
}

namespace velmora::platform {

std::optional<BT_ADDR> parseBluetoothAddress(const std::string& text)
{
    // 17 characters mean six pairs with colons at indexes 2, 5, 8, 11 and 14; 12 mean bare digits.
    // Either way exactly 12 hex digits are left, so the conversion cannot overflow:
    // "00:11:22:AA:BB:CC" gives 0x001122AABBCC.
    bool separated = text.size() == 17;
    if (!separated && text.size() != 12) return std::nullopt;
    std::string digits;
    for (size_t index = 0; index < text.size(); ++index) {
        auto character = static_cast<unsigned char>(text[index]);
        if (separated && index % 3 == 2) {
            if (character != ':') return std::nullopt;
        } else if (!std::isxdigit(character)) {
            return std::nullopt;
        } else {
            digits += static_cast<char>(character);
        }
    }
    return static_cast<BT_ADDR>(std::strtoull(digits.c_str(), nullptr, 16));
}

bool setBluetoothState(DWORD flags)
{
    WritableKey key(HKEY_LOCAL_MACHINE, kHardwareKey);
    DWORD previous = key.readDword(kStateValue);
    if (!key.write(kStateValue, REG_DWORD, &flags, sizeof flags)) return false;
    // A newly set bit counts as a connection even when others are cleared: 1 to 2 sends
    // BTE_CONNECTION, 3 to 1 sends BTE_DISCONNECTION. Writing the same value again sends nothing.
    if (previous != flags) sendConnectionEvent((flags & ~previous) != 0 ? BTE_CONNECTION : BTE_DISCONNECTION, 0);
    return true;
}

bool setBluetoothDevice(BluetoothProfile profile, const std::optional<BluetoothDevice>& device)
{
    WritableKey key(HKEY_LOCAL_MACHINE, profile == BluetoothProfile::StereoAudio ? kStereoAudioKey : kAudioGatewayKey);
    // Without a device just the profile's address is removed; the name stored under the device's
    // own key stays.
    if (!device) {
        if (!key.remove(L"Address")) return false;
        sendConnectionEvent(BTE_DISCONNECTION, 0);
        return true;
    }
    if (device->address == 0 || device->address > kLargestAddress) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    // The name first: a watcher that hears of the new address finds its name.
    WritableKey named(HKEY_LOCAL_MACHINE, deviceKey(device->address).c_str());
    std::vector<BYTE> name = registryStringBytes(device->name);
    if (!named.write(L"name", REG_SZ, name.data(), static_cast<DWORD>(name.size()))) return false;
    ULONGLONG address = device->address;
    if (!key.write(L"Address", REG_BINARY, &address, sizeof address)) return false;
    sendConnectionEvent(BTE_CONNECTION, device->address);
    return true;
}

bool setBluetoothReachable(BT_ADDR address, bool reachable)
{
    if (address == 0 || address > kLargestAddress) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    return ReachableDevices::setReachable(address, reachable);
}

bool sendBluetoothRemoteKey(WORD code)
{
    MSGQUEUEOPTIONS options { sizeof(MSGQUEUEOPTIONS), MSGQUEUE_ALLOW_BROKEN, 0, kRemoteKeyMessageSize, FALSE };
    HANDLE queue = CreateMsgQueue(bluetoothRemoteControlQueue, &options);
    if (!queue) return false;
    // CreateMsgQueue succeeds for a new queue as well as for an existing one, and the last error
    // tells them apart, so it is read before another call can change it. A queue that did not
    // exist has no listener, and the key is not written.
    bool listened = GetLastError() == ERROR_ALREADY_EXISTS;
    DWORD message[kRemoteKeyMessageSize / sizeof(DWORD)] = { bluetoothRemoteKeyMessage, code };
    // The timeout of 0 makes a full queue fail at once instead of blocking. The message is always
    // 24 bytes, with zeros after the first two values.
    bool sent = listened && WriteMsgQueue(queue, message, sizeof message, 0, 0);
    // Saved here because closing the queue may change the last error.
    DWORD error = listened ? GetLastError() : ERROR_DEVICE_NOT_AVAILABLE;
    CloseMsgQueue(queue);
    if (!sent) SetLastError(error);
    return sent;
}

} // namespace velmora::platform

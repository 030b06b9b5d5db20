// The power management calls, and what the device does when the world acts on it.
#include "kernel/ObjectLookup.h"
#include "platform/kernel.h"
#include "platform/power.h"
#include "platform/registry.h"
#include "platform/utf.h"
#include "power/DevicePowerState.h"
#include "power/HostPowerSupply.h"
#include "power/MessageQueueObject.h"
#include "power/PowerClaimObject.h"
#include "power/PowerNotifications.h"

#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

using namespace velmora::platform;

namespace {

// HostPowerSupply.cpp reads the same key, value and bit through literals of its own, so a change
// here must be made there too.
constexpr wchar_t kBatteryKey[] = L"System\\State\\Battery";
constexpr wchar_t kBatteryValue[] = L"Main";
constexpr DWORD kExternalPowerBit = 0x2;
// Device names are short ("BKL1:"); a longer one is a mistake.
constexpr size_t kLongestDeviceName = 64;

// Indexed by the state's number, so the order must stay D0 to D4; SetPowerRequirement checks the
// range before it indexes.
const wchar_t* const kStateNames[] = { L"D0", L"D1", L"D2", L"D3", L"D4" };

bool validDeviceName(LPCWSTR device)
{
    if (device == nullptr) return false;
    size_t length = std::wcslen(device);
    if (length == 0 || length > kLongestDeviceName) return false;
    for (size_t index = 0; index < length; ++index) {
        // The name becomes one field of a tab-separated, one-line record; a tab or line break in
        // it would shift the fields.
        if (device[index] < 0x20 || device[index] == 0x7F) return false;
    }
    return true;
}

// Closes an opened registry key.
class RegistryKey {
public:
    ~RegistryKey()
    {
        // The key stays null when nothing was opened through out(), and then there is nothing to
        // close.
        if (m_key) RegCloseKey(m_key);
    }
    PHKEY out() { return &m_key; }
    HKEY get() const { return m_key; }

private:
    HKEY m_key = nullptr;
};

// "Main" under the battery key; 0 when it is missing or not a number.
DWORD batteryState(HKEY key)
{
    DWORD type = 0;
    DWORD value = 0;
    DWORD size = sizeof value;
    if (RegQueryValueExW(key, kBatteryValue, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS
        || type != REG_DWORD || size != sizeof value)
        return 0;
    return value;
}

bool readExternalPower()
{
    RegistryKey key;
    // A device whose battery key does not exist yet counts as not on external power.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kBatteryKey, 0, KEY_READ, key.out()) != ERROR_SUCCESS) return false;
    return (batteryState(key.get()) & kExternalPowerBit) != 0;
}

std::string wideBytes(const std::wstring& text)
{
    // The terminating null is part of the bytes: "on" gives three wide characters, not two.
    return std::string(reinterpret_cast<const char*>(text.c_str()), (text.size() + 1) * sizeof(wchar_t));
}

std::vector<DevicePowerClaim> claimsOf(PowerClaimKind kind)
{
    std::vector<DevicePowerClaim> claims;
    for (const std::vector<std::string>& fields : livePowerClaims(kind)) {
        // The code below reads up to the fourth field, so a shorter, damaged record is left out of
        // the list.
        if (fields.size() < 4) continue;
        // A requirement shows its device and state, such as "BKL1: D0"; a notification request
        // shows its first field as the hexadecimal flags.
        std::wstring what = kind == PowerClaimKind::Requirement ? fromUtf8(fields[0] + " " + fields[1])
                                                                : L"kinds 0x" + fromUtf8(fields[0]);
        claims.push_back({ what, static_cast<DWORD>(std::strtoul(fields[2].c_str(), nullptr, 10)), fields[3] });
    }
    return claims;
}

} // namespace

HANDLE SetPowerRequirement(LPCWSTR device, CEDEVICE_POWER_STATE state, ULONG deviceFlags, LPVOID, ULONG)
{
    // Devices are named here; a class of devices cannot be.
    if (!validDeviceName(device) || state < D0 || state > D4 || deviceFlags != POWER_NAME) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // The device and the state become the first two fields of the record, in the order in which
    // claimsOf reads them back.
    return PowerClaimObject::create(PowerClaimKind::Requirement, toUtf8(device) + "\t" + toUtf8(kStateNames[state]));
}

DWORD ReleasePowerRequirement(HANDLE requirement)
{
    return endPowerClaim(PowerClaimKind::Requirement, requirement) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

DWORD GetSystemPowerState(LPWSTR name, DWORD nameLength, LPDWORD flags)
{
    // This call returns its error code as the result. A null name with length 0 is valid and asks
    // for the flags alone.
    if (flags == nullptr || (name == nullptr && nameLength > 0)) return ERROR_INVALID_PARAMETER;
    std::optional<DevicePowerSettings> settings = DevicePowerState::read();
    if (!settings) return GetLastError();
    SystemPowerState state = systemPowerStateOf(*settings);
    *flags = state.flags;
    if (name == nullptr) return ERROR_SUCCESS;
    // The terminating null needs room as well: "on" has 2 characters, so a length of 2 fails and 3
    // is enough. The flags are already stored by then, so the caller has them even on this
    // failure.
    if (state.name.size() >= nameLength) {
        if (nameLength > 0) name[0] = L'\0';
        return ERROR_INSUFFICIENT_BUFFER;
    }
    std::wmemcpy(name, state.name.c_str(), state.name.size() + 1);
    return ERROR_SUCCESS;
}

void SystemIdleTimerReset()
{
    // Taken before the update, so the time spent waiting for the state's lock does not move the
    // recorded moment.
    DWORD now = GetTickCount();
    DevicePowerState::update([now](DevicePowerSettings& settings) {
        // The count tells apart two resets that fall on the same tick.
        ++settings.idleTimerResets;
        settings.lastIdleTimerResetTick = now;
    });
}

BOOL SystemParametersInfoW(UINT action, UINT, LPVOID value, UINT)
{
    if (value == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The switch only picks a field, so an unknown action is refused before the state file is
    // read, and the read and the store are written once for all actions.
    DWORD DevicePowerSettings::*field = nullptr;
    switch (action) {
    case SPI_GETBATTERYIDLETIMEOUT:
        field = &DevicePowerSettings::batteryIdleTimeout;
        break;
    case SPI_GETEXTERNALIDLETIMEOUT:
        field = &DevicePowerSettings::externalIdleTimeout;
        break;
    case SPI_GETWAKEUPIDLETIMEOUT:
        field = &DevicePowerSettings::wakeUpIdleTimeout;
        break;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::optional<DevicePowerSettings> settings = DevicePowerState::read();
    if (!settings) return FALSE;
    *static_cast<DWORD*>(value) = (*settings).*field;
    return TRUE;
}

HANDLE RequestPowerNotifications(HANDLE queue, DWORD flags)
{
    std::shared_ptr<MessageQueueObject> object = lookupObjectAs<MessageQueueObject>(queue);
    if (!object) return nullptr;
    // Notifications are sent into the queue and the caller takes them out, so it must hold the
    // read end. Flags of 0 would ask for no kind at all.
    if (!object->readAccess() || flags == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    HANDLE request = requestPowerNotifications(*object, flags);
    // The request is made first, so a change that follow finds in its immediate first round can
    // already reach this queue. Requests without PBT_POWERINFOCHANGE do not start following, since
    // that is the kind sent when external power changes.
    if (request && (flags & PBT_POWERINFOCHANGE) != 0) HostPowerSupply::follow();
    return request;
}

BOOL StopPowerNotifications(HANDLE request)
{
    return endPowerClaim(PowerClaimKind::NotificationRequest, request) ? TRUE : FALSE;
}

namespace velmora::platform {

bool setDeviceBacklight(bool on)
{
    bool changed = false;
    DevicePowerSettings updated;
    bool written = DevicePowerState::update([&](DevicePowerSettings& settings) {
        // Compared and copied inside the callback, under the state's lock: when two processes turn
        // the backlight off at once, only the first sees a change and sends the notification.
        changed = settings.backlightOn != on;
        settings.backlightOn = on;
        updated = settings;
    });
    if (!written) return false;
    if (!changed) return true;
    SystemPowerState state = systemPowerStateOf(updated);
    // Sent after the update has succeeded, so a receiver that reads the state on this message
    // finds the new setting or a later one.
    broadcastPowerNotification(PBT_TRANSITION, state.flags, wideBytes(state.name));
    return true;
}

bool setDeviceExternalPower(bool on)
{
    // The source changes first, because a process still following the host would undo the tool's
    // value on its next round. If the source cannot be written, the power stays untouched.
    return HostPowerSupply::setSource(false) && applyExternalPower(on);
}

bool setDeviceFollowsHostPower()
{
    if (!HostPowerSupply::setSource(true)) return false;
    std::optional<bool> online = HostPowerSupply::online();
    // Applied at once, so the device does not depend on a process that is already following. A
    // host without a mains or USB supply leaves the present value and still counts as success.
    return !online || applyExternalPower(*online);
}

bool applyExternalPower(bool on)
{
    RegistryKey key;
    // Creates the key when it is missing, so the first change on a new device works too.
    LONG result = RegCreateKeyExW(HKEY_LOCAL_MACHINE, kBatteryKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
        KEY_READ | KEY_WRITE, nullptr, key.out(), nullptr);
    if (result != ERROR_SUCCESS) {
        // Registry calls return their error instead of setting it, so it is copied for callers
        // that look at GetLastError.
        SetLastError(static_cast<DWORD>(result));
        return false;
    }
    DWORD previous = batteryState(key.get());
    // Only the external power bit changes: 0x1 becomes 0x3 when power comes on, and 0x3 goes back
    // to 0x1 when it goes off.
    DWORD next = on ? previous | kExternalPowerBit : previous & ~kExternalPowerBit;
    // An unchanged value causes no write and no notification, so repeating the same state does not
    // send a second message.
    if (next == previous) return true;
    result = RegSetValueExW(key.get(), kBatteryValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&next), sizeof next);
    if (result != ERROR_SUCCESS) {
        SetLastError(static_cast<DWORD>(result));
        return false;
    }
    POWER_BROADCAST_POWER_INFO information { static_cast<BYTE>(on ? AC_LINE_ONLINE : AC_LINE_OFFLINE) };
    std::optional<DevicePowerSettings> settings = DevicePowerState::read();
    // The registry already holds the new value here, so the notification goes out even when the
    // settings cannot be read, with flags of 0.
    DWORD flags = settings ? systemPowerStateOf(*settings).flags : 0;
    broadcastPowerNotification(
        PBT_POWERINFOCHANGE, flags, std::string(reinterpret_cast<const char*>(&information), sizeof information));
    return true;
}

bool setDeviceIdleTimeouts(DWORD battery, DWORD external, DWORD wakeUp)
{
    // All three are checked before any is stored, so one bad value leaves the others unchanged
    // too. The maximum itself is allowed.
    if (battery > maximumIdleTimeout || external > maximumIdleTimeout || wakeUp > maximumIdleTimeout) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    // One update carries all three, so a reader sees either the old set or the new one.
    return DevicePowerState::update([&](DevicePowerSettings& settings) {
        settings.batteryIdleTimeout = battery;
        settings.externalIdleTimeout = external;
        settings.wakeUpIdleTimeout = wakeUp;
    });
}

std::optional<DevicePowerStatus> devicePowerStatus()
{
    std::optional<DevicePowerSettings> settings = DevicePowerState::read();
    if (!settings) return std::nullopt;
    SystemPowerState state = systemPowerStateOf(*settings);
    // The values go to the fields by position, and several neighbours have the same type, so a
    // swapped pair would still compile. The settings, the registry and the claims are read one
    // after another, so they may show slightly different moments.
    return DevicePowerStatus { settings->backlightOn, readExternalPower(), state.name, state.flags,
        settings->batteryIdleTimeout, settings->externalIdleTimeout, settings->wakeUpIdleTimeout,
        settings->idleTimerResets, settings->lastIdleTimerResetTick, claimsOf(PowerClaimKind::Requirement),
        claimsOf(PowerClaimKind::NotificationRequest) };
}

} // namespace velmora::platform

// The device's own power state, in "<runtime folder>/power/state": a few "name value" lines that every process of
// the device reads and the device tool and the idle timer change. Writers serialise on "state.lock" and replace the
// file whole, so a reader never sees half of a change and needs no lock.
#pragma once

#include "platform/types.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace velmora::platform {

struct DevicePowerSettings {
    bool backlightOn = true;
    DWORD batteryIdleTimeout = 60;
    DWORD externalIdleTimeout = 0;
    DWORD wakeUpIdleTimeout = 30;
    ULONGLONG idleTimerResets = 0;
    DWORD lastIdleTimerResetTick = 0;
};

// The system power state the device reports: "on" with the backlight, "useridle" without it (the state a phone's
// power key or idle timer puts it in).
struct SystemPowerState {
    std::wstring name;
    DWORD flags;
};
SystemPowerState systemPowerStateOf(const DevicePowerSettings& settings);

class DevicePowerState {
public:
    // "<runtime folder>/power"; none, with ERROR_PATH_NOT_FOUND, without a device.
    static std::optional<std::filesystem::path> folder();
    // The settings of the current device: the defaults where the file is missing, damaged or says nothing valid.
    // None, with the last error, without a device.
    static std::optional<DevicePowerSettings> read();
    // Applies change to the present settings under the state's lock; false with the last error set.
    static bool update(const std::function<void(DevicePowerSettings&)>& change);

    // Every line that is not "name value" with a known name and a valid value is skipped.
    static DevicePowerSettings parse(std::string_view text);
    static std::string format(const DevicePowerSettings& settings);
};

} // namespace velmora::platform

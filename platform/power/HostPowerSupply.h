// External power from the host: a device made to follow the host (velmora-device init does) is on external power
// while a mains or USB supply of the host is online (/sys/class/power_supply, or the folder named by
// VELMORA_POWER_SUPPLY_ROOT), until the device tool sets external power itself. "<state folder>/external-power"
// says who sets it: "host" or "tool".
#pragma once

#include <optional>

namespace velmora::platform {

class HostPowerSupply {
public:
    // Whether a mains or USB supply of the host is online; none when the host has none.
    static std::optional<bool> online();
    // Starts, once per process, following the host every 2 s for the current device, when it follows the host.
    static void follow();
    // Who sets the device's external power from now on.
    static bool setSource(bool host);
};

// The change of external power with its notification, as the device tool and the host make it.
bool applyExternalPower(bool on);

} // namespace velmora::platform

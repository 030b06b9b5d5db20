// Which paired devices answer service lookups, as the device tool says: "<state folder>/bluetooth-reachable", one
// line "<12 hex digits> yes|no" per device. A device not named there is asked through the host's adapter.
#pragma once

#include "platform/bluetooth.h"

#include <optional>

namespace velmora::platform {

class ReachableDevices {
public:
    // What the device tool said about the device; none when it said nothing (or without a device).
    static std::optional<bool> reachable(BT_ADDR address);
    static bool setReachable(BT_ADDR address, bool reachable);
};

} // namespace velmora::platform

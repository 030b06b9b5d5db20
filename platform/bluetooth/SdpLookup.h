// A service search on a remote device through the host's Bluetooth adapter (BlueZ's SDP library).
#pragma once

#include "platform/bluetooth.h"
#include "platform/com.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace velmora::platform {

// The handles of the device's records of the service class; none when the host has no adapter or the device does
// not answer. It may take seconds while the device is out of range.
std::optional<std::vector<std::uint32_t>> searchServices(BT_ADDR address, const GUID& serviceClass);

} // namespace velmora::platform

// Power notifications: what a request records, and the sending of one notification to every queue of the device
// whose request asked for its kind.
#pragma once

#include "platform/types.h"

#include <string>

namespace velmora::platform {

class MessageQueueObject;

// A request for the kinds (PBT_* bits) into a read end; null with the last error.
HANDLE requestPowerNotifications(const MessageQueueObject& queue, DWORD kinds);
// A POWER_BROADCAST of the kind with its flags and payload (the state's name, or a power information record), sent
// without waiting: a full queue misses it, as a slow reader misses notifications on the device.
void broadcastPowerNotification(DWORD kind, DWORD flags, const std::string& payload);

} // namespace velmora::platform

// Bluetooth event requests: a request is a record held by its process in "<runtime folder>/bluetooth/requests"
// ("<classes in hex>\t<queue's system name>\t<pid>\t<program>"), like a power-notification request, so the device
// tool in another process finds every live queue that asked for an event.
#pragma once

#include "platform/bluetooth.h"

namespace velmora::platform {

class MessageQueueObject;

// A handle to a request for the classes into a read end; null with the last error.
HANDLE requestBluetoothNotifications(const MessageQueueObject& queue, DWORD classes);
bool stopBluetoothNotifications(HANDLE request);
// Sends the event to every live request of its class, without waiting: a full queue misses it.
void broadcastBluetoothEvent(DWORD eventClass, const BTEVENT& event);

} // namespace velmora::platform

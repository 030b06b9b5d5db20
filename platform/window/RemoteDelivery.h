// What a request from another process of the device does to a window of this process.
#pragma once

#include "window/RemoteRequest.h"

namespace velmora::platform {

class RemoteDelivery {
public:
    // Requests for windows that are not top-level windows of this process are dropped.
    static void deliver(const RemoteRequest& request);
};

} // namespace velmora::platform

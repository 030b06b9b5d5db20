// The device tool's end of `velmora-device scene`: finds the device's main program and asks its UI thread for the
// visible nodes of its scene.
#pragma once

#include "platform/types.h"

#include <chrono>
#include <string>

namespace velmora::platform {

class VELMORA_PLATFORM_API SceneClient {
public:
    // The listing, or false with the reason for the user.
    static bool ask(std::chrono::milliseconds wait, std::string* listing, std::string* problem);
};

} // namespace velmora::platform

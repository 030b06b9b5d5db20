// The size of the device screen: "<state folder>/screen" holds "WIDTH HEIGHT", so every process of the device,
// and its later runs, agree; turning the device swaps the two.
#pragma once

#include <sys/stat.h>

#include <mutex>

#include "platform/types.h"

namespace velmora::platform {

class DeviceScreen {
public:
    static constexpr SIZE s_defaultSize{480, 800};
    static constexpr LONG s_largestSide = 16384;

    // Read again only when the file changed, so asking every frame costs one stat.
    static SIZE size();
    static bool setSize(SIZE size);

private:
    static SIZE read(const char* path);

    static std::mutex s_mutex;
    static struct stat s_seen;
    static bool s_haveSeen;
    static SIZE s_size;
};

}  // namespace velmora::platform

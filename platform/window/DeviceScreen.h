// The size of the device screen: "<state folder>/screen" holds "WIDTH HEIGHT", so every process of the device,
// and its later runs, agree; turning the device swaps the two.
#pragma once

#include <filesystem>

#include "platform/types.h"

namespace velmora::platform {

class DeviceScreen {
public:
    static constexpr SIZE s_defaultSize{480, 800};
    static constexpr LONG s_largestSide = 16384;

    // Read at every call (a few bytes): a turn made by another process counts at once.
    static SIZE size();
    static bool setSize(SIZE size);

private:
    static SIZE read(const std::filesystem::path& file);
    static bool isValid(SIZE size);
};

}  // namespace velmora::platform

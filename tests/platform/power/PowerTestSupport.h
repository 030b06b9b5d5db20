// A device that the device tool accepts, and small helpers of the power tests.
#pragma once

#include "support/TempDevice.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <platform/device.h>
#include <platform/power.h>
#include <string>
#include <thread>
#include <vector>

namespace velmora::test {

class PowerDevice : public TempDevice {
public:
    PowerDevice() { platform::runtimeFolder(); }

    std::filesystem::path powerFolder() const { return root() / ".device" / "run" / "power"; }
    std::filesystem::path queueFolder() const { return root() / ".device" / "run" / "queues"; }

    // The queue records of the device, without the guard.
    std::vector<std::string> queueRecords() const
    {
        std::vector<std::string> names;
        std::error_code error;
        for (std::filesystem::directory_iterator entry(queueFolder(), error), end; !error && entry != end;
             entry.increment(error)) {
            std::string name = entry->path().filename().string();
            if (!name.starts_with('.')) names.push_back(name);
        }
        return names;
    }
};

inline MSGQUEUEOPTIONS queueOptions(bool readAccess, DWORD maxMessages = 4, DWORD maxMessage = 64)
{
    return MSGQUEUEOPTIONS { sizeof(MSGQUEUEOPTIONS), 0, maxMessages, maxMessage, readAccess ? TRUE : FALSE };
}

// Polls until done() holds; false when it still does not after the time-out.
inline bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(20))
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

inline platform::DevicePowerStatus powerStatus()
{
    std::optional<platform::DevicePowerStatus> status = platform::devicePowerStatus();
    return status ? *status : platform::DevicePowerStatus {};
}

} // namespace velmora::test

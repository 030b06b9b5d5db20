// The device clock: offsets of the wall time and the tick count shared by every process of a device.
#pragma once

#include "platform/time.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace velmora::platform {

// The offsets live in "<runtime folder>/clock", 16 bytes mapped into every process that reads the clock,
// so a change made by the device tool is seen at once and a read costs two memory loads. Each offset is
// one aligned 64-bit word stored atomically; writers take the file's lock for their read-modify-write.
class DeviceClock {
public:
    ~DeviceClock();
    DeviceClock(const DeviceClock&) = delete;
    DeviceClock& operator=(const DeviceClock&) = delete;

    // The offsets of the current device (VELMORA_DEVICE); zero without a device.
    static DeviceClockOffsets offsets();
    // Replaces the offsets of the current device by change(current), under the file's lock; a change that
    // gives none refuses (ERROR_INVALID_PARAMETER). False with the last error set.
    using Change = std::function<std::optional<DeviceClockOffsets>(DeviceClockOffsets current)>;
    static bool update(const Change& change);

    // Offsets beyond this are refused, and read as none from a damaged file, so the calendar stays in range.
    static constexpr std::int64_t maximumOffsetMilliseconds = 10000LL * 366 * 24 * 3600 * 1000;

private:
    struct Shared {
        std::atomic<std::int64_t> wallMilliseconds;
        std::atomic<std::int64_t> tickMilliseconds;
    };

    DeviceClock(int descriptor, Shared* shared);
    static std::unique_ptr<DeviceClock> open(const std::filesystem::path& file);
    static DeviceClock* current();
    DeviceClockOffsets read() const;

    int m_descriptor;
    Shared* m_shared;
};

// Now as a file time: the test hook's fixed value, else the real time plus the device's wall offset.
std::int64_t deviceNowUnits();

// Milliseconds of CLOCK_MONOTONIC (since boot) and of CLOCK_REALTIME (since 1970), without offsets.
std::uint64_t monotonicMilliseconds();
std::int64_t realTimeMilliseconds();

} // namespace velmora::platform

// The process's time zone through the C library (TZ and tzdata).
#pragma once

#include <cstdint>
#include <optional>

namespace velmora::platform {

// Seconds east of UTC in force at a moment (seconds since 1970).
long utcOffsetAt(std::int64_t unixSeconds);
// File time conversions between UTC and local time; none when the result leaves the file-time range.
std::optional<std::int64_t> localUnitsFromUtc(std::int64_t utcUnits);
std::optional<std::int64_t> utcUnitsFromLocal(std::int64_t localUnits);

} // namespace velmora::platform

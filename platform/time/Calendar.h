// Gregorian calendar arithmetic on file times (100 ns units since 1601-01-01 UTC).
#pragma once

#include "platform/types.h"

#include <cstdint>
#include <optional>

namespace velmora::platform {

constexpr std::int64_t fileTimeUnitsPerMillisecond = 10000;
constexpr std::int64_t fileTimeUnitsPerSecond = 10000000;
// 1970-01-01 as a file time: 11644473600 seconds after 1601-01-01.
constexpr std::int64_t unixEpochAsFileTime = 116444736000000000;

std::int64_t fileTimeUnits(const FILETIME& fileTime);
FILETIME makeFileTime(std::int64_t units);

int daysInMonth(int year, int month);
// 0 = Sunday.
int dayOfWeek(int year, int month, int day);
bool isValidDate(const SYSTEMTIME& time);
bool isValidTimeOfDay(const SYSTEMTIME& time);

// None outside 1601 to 30827 or for a negative value.
std::optional<SYSTEMTIME> systemTimeFromUnits(std::int64_t units);
// None for an invalid field.
std::optional<std::int64_t> unitsFromSystemTime(const SYSTEMTIME& time);

// Whole seconds since 1970 of a file time (rounded down) and back.
std::int64_t unixSecondsFromUnits(std::int64_t units);
std::int64_t unitsFromUnixSeconds(std::int64_t seconds);

} // namespace velmora::platform

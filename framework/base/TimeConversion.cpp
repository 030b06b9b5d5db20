/*
 * Converts between seconds since 1970, file times and calendar times, and sorts moments into local
 * calendar days. The day helpers take one clock reading per call from localNow and measure
 * distances from the last local midnight.
 */
#include "framework/base/TimeConversion.h"

#include <platform/time.h>

namespace {

constexpr std::uint64_t kFileTimeOf1970 = 116444736000000000ull;
constexpr std::int64_t kSecondsFrom1601To1970 = 11644473600ll;
constexpr std::uint64_t kFileTimeUnitsPerSecond = 10000000ull;
constexpr std::int64_t kSecondsPerDay = 86400;

struct LocalNow {
    std::int64_t seconds;
    std::int64_t sinceMidnight;
};

LocalNow localNow()
{
    SYSTEMTIME now {};
    GetLocalTime(&now);
    // Both fields come from the same reading, so seconds - sinceMidnight is the last local
    // midnight.
    return { static_cast<std::int64_t>(secondsSince1970(now)), now.wHour * 3600 + now.wMinute * 60 + now.wSecond };
}

} // namespace

std::uint64_t fileTimeToUnixSeconds(std::uint64_t fileTime)
{
    // The unsigned subtraction below would wrap to a huge value for an earlier time.
    if (fileTime < kFileTimeOf1970) return 0;
    return (fileTime - kFileTimeOf1970) / kFileTimeUnitsPerSecond;
}

bool unixSecondsToSystemTime(SYSTEMTIME* systemTime, std::int32_t seconds)
{
    // The 64-bit constant widens the sum, so times before 1970 work too: -1 becomes 11644473599.
    auto units = static_cast<std::uint64_t>(seconds + kSecondsFrom1601To1970) * kFileTimeUnitsPerSecond;
    FILETIME fileTime { static_cast<DWORD>(units), static_cast<DWORD>(units >> 32) };
    return FileTimeToSystemTime(&fileTime, systemTime) != FALSE;
}

std::uint64_t secondsSince1970(const SYSTEMTIME& systemTime)
{
    FILETIME fileTime {};
    if (!SystemTimeToFileTime(&systemTime, &fileTime)) return 0;
    return fileTimeToUnixSeconds((static_cast<std::uint64_t>(fileTime.dwHighDateTime) << 32) | fileTime.dwLowDateTime);
}

bool isToday(std::int64_t t)
{
    LocalNow now = localNow();
    return now.seconds - t <= now.sinceMidnight;
}

bool isYesterday(std::int64_t t)
{
    LocalNow now = localNow();
    std::int64_t ago = now.seconds - t;
    // At 10:00 sinceMidnight is 36000, so an ago of 36001 to 122400 is yesterday and 36000 is
    // still today.
    return ago > now.sinceMidnight && ago - now.sinceMidnight <= kSecondsPerDay;
}

std::int64_t daysAgo(std::int64_t t)
{
    LocalNow now = localNow();
    std::int64_t beforeMidnight = now.seconds - now.sinceMidnight - t;
    // Yesterday runs from its midnight up to today's, so its first second is still one day ago.
    if (beforeMidnight > 0) return (beforeMidnight - 1) / kSecondsPerDay + 1;
    // Division truncates toward zero, so the up to 86399 seconds after midnight still give 1.
    return beforeMidnight / kSecondsPerDay + 1;
}

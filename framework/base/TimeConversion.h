// Seconds since 1970, file times, calendar times and the day helpers of the date labels.
//
// Callers keep seconds since 1970 in 32 bits; the arithmetic here is done in 64. The day helpers work in
// local-time seconds: "now" is the current local time as seconds since 1970, and t is given the same way.
#pragma once

#include <cstdint>
#include <platform/types.h>

// 100 ns units since 1601 to seconds since 1970; a file time before 1970 gives 0.
std::uint64_t fileTimeToUnixSeconds(std::uint64_t fileTime);
bool unixSecondsToSystemTime(SYSTEMTIME* systemTime, std::int32_t seconds);
// 0 for a calendar time that does not exist.
std::uint64_t secondsSince1970(const SYSTEMTIME& systemTime);

// t lies no further back than the last local midnight (a time later than now counts as today).
bool isToday(std::int64_t t);
// t lies in the day before today.
bool isYesterday(std::int64_t t);
// 1 for today and yesterday, 2 for the day before yesterday, and so on.
std::int64_t daysAgo(std::int64_t t);

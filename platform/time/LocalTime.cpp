/*
 * Converts file times between UTC and local time and describes the zone's yearly clock changes. It
 * all rests on zoneAt, which asks the C library for the offset and name at one moment; changes of
 * offset are found by sampling it day by day and then searching within the day. The conversions
 * return nothing when a value leaves the calendar range, and the C entry points report that
 * through the last error. No zone data is cached here, so a changed TZ applies from the next
 * lookup.
 */
#include "time/LocalTime.h"

#include "platform/kernel.h"
#include "platform/time.h"
#include "platform/utf.h"
#include "time/Calendar.h"
#include "time/DeviceClock.h"

#include <cstring>
#include <string>
#include <time.h>
#include <vector>

namespace velmora::platform {

namespace {

constexpr std::int64_t secondsPerDay = 86400;

struct ZoneAt {
    long offset = 0;
    std::string name;
};

// Gives offset 0 and no name when the C library cannot convert the moment. The name is copied, as
// tm_zone points to storage of the library.
ZoneAt zoneAt(std::int64_t unixSeconds)
{
    // localtime_r alone keeps the zone it first read; tzset follows a TZ changed since.
    tzset();
    time_t moment = static_cast<time_t>(unixSeconds);
    tm local {};
    if (localtime_r(&moment, &local) == nullptr) return {};
    return { local.tm_gmtoff, local.tm_zone ? local.tm_zone : "" };
}

bool inCalendarRange(std::int64_t units)
{
    return systemTimeFromUnits(units).has_value();
}

struct Transition {
    std::int64_t instant; // the first second of the new offset
    long before;
    long after;
};

// Halves the span while low keeps the old offset and high has another one, until they are
// neighbours and high is the first second of the new offset. Both conditions must hold on entry. A
// day of 86400 seconds takes at most 17 halvings.
std::int64_t firstSecondOfNewOffset(std::int64_t low, std::int64_t high, long lowOffset)
{
    while (high - low > 1) {
        std::int64_t middle = low + (high - low) / 2;
        if (utcOffsetAt(middle) == lowOffset)
            low = middle;
        else
            high = middle;
    }
    return high;
}

// The changes of offset whose local wall time falls in the given year, found day by day.
std::vector<Transition> transitionsIn(int year)
{
    SYSTEMTIME newYear {};
    newYear.wYear = static_cast<WORD>(year);
    newYear.wMonth = 1;
    newYear.wDay = 1;
    std::optional<std::int64_t> newYearUnits = unitsFromSystemTime(newYear);
    std::vector<Transition> transitions;
    if (!newYearUnits) return transitions;
    // Local time can be ahead of or behind UTC, so the samples start a day before the UTC year and
    // run at least a day past its end.
    std::int64_t start = unixSecondsFromUnits(*newYearUnits) - secondsPerDay;
    long previous = utcOffsetAt(start);
    for (int day = 1; day <= 368; ++day) {
        std::int64_t moment = start + day * secondsPerDay;
        long offset = utcOffsetAt(moment);
        if (offset == previous) continue;
        std::int64_t instant = firstSecondOfNewOffset(moment - secondsPerDay, moment, previous);
        // The wall time of a change is what the clock would show under the old offset. It decides
        // the year, so a change near New Year counts for the local year, not the UTC one.
        auto wall = systemTimeFromUnits(unitsFromUnixSeconds(instant + previous));
        if (wall && wall->wYear == year) transitions.push_back({ instant, previous, offset });
        previous = offset;
    }
    return transitions;
}

// A yearly rule as the zone information gives it: month, weekday, its occurrence (5 = the last), wall time.
SYSTEMTIME ruleFor(const Transition& transition)
{
    // The value is present for entries of transitionsIn, which keeps a change only after
    // converting this same wall time.
    SYSTEMTIME rule = systemTimeFromUnits(unitsFromUnixSeconds(transition.instant + transition.before)).value();
    // Must be worked out before wYear and wDay are overwritten below. Day 8 gives 7 / 7 + 1 = 2,
    // the second such weekday. Day 25 of a 31-day month gives 4, but 25 + 7 is past the end, so it
    // becomes 5, the last.
    int occurrence = (rule.wDay - 1) / 7 + 1;
    if (rule.wDay + 7 > daysInMonth(rule.wYear, rule.wMonth)) occurrence = 5;
    rule.wYear = 0;
    rule.wDay = static_cast<WORD>(occurrence);
    rule.wMilliseconds = 0;
    return rule;
}

void copyName(const std::string& name, WCHAR (&target)[32])
{
    // 31 characters leave room for the terminator, which the copy below includes.
    std::wstring wide = fromUtf8(name).substr(0, 31);
    std::wmemcpy(target, wide.c_str(), wide.size() + 1);
}

} // namespace

long utcOffsetAt(std::int64_t unixSeconds)
{
    return zoneAt(unixSeconds).offset;
}

std::optional<std::int64_t> localUnitsFromUtc(std::int64_t utcUnits)
{
    if (!inCalendarRange(utcUnits)) return std::nullopt;
    std::int64_t local = utcUnits + utcOffsetAt(unixSecondsFromUnits(utcUnits)) * fileTimeUnitsPerSecond;
    // The offset can push a value over the edge: file time 0 in a zone west of UTC would become
    // negative.
    if (!inCalendarRange(local)) return std::nullopt;
    return local;
}

std::optional<std::int64_t> utcUnitsFromLocal(std::int64_t localUnits)
{
    if (!inCalendarRange(localUnits)) return std::nullopt;
    // Treats the local time as if it were UTC, which is close enough to sample the offsets around
    // it.
    std::int64_t seconds = unixSecondsFromUnits(localUnits);
    // The offsets a day either side; where they differ the local time is near a change, and the one before
    // the change wins unless only the one after reads this wall time back.
    long before = utcOffsetAt(seconds - secondsPerDay);
    long after = utcOffsetAt(seconds + secondsPerDay);
    // Take a change from +1 h to +2 h that skips 02:00 to 03:00. For 02:30 neither offset reads
    // back, so the earlier one is used and the result shows as 03:30. When the clock goes back and
    // 02:30 occurs twice, both fit and the first occurrence is chosen.
    bool beforeFits = utcOffsetAt(seconds - before) == before;
    bool afterFits = utcOffsetAt(seconds - after) == after;
    long offset = (afterFits && !beforeFits) ? after : before;
    std::int64_t utc = localUnits - offset * fileTimeUnitsPerSecond;
    if (!inCalendarRange(utc)) return std::nullopt;
    return utc;
}

} // namespace velmora::platform

namespace {

// The result is complete before the output is written, so both pointers may name the same
// FILETIME. On failure the output stays untouched.
BOOL convertFileTime(
    const FILETIME* input, LPFILETIME output, std::optional<std::int64_t> (*convert)(std::int64_t units))
{
    using namespace velmora::platform;
    std::optional<std::int64_t> result = input ? convert(fileTimeUnits(*input)) : std::nullopt;
    if (!result || output == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *output = makeFileTime(*result);
    return TRUE;
}

} // namespace

BOOL FileTimeToLocalFileTime(const FILETIME* fileTime, LPFILETIME localFileTime)
{
    return convertFileTime(fileTime, localFileTime, velmora::platform::localUnitsFromUtc);
}

BOOL LocalFileTimeToFileTime(const FILETIME* localFileTime, LPFILETIME fileTime)
{
    return convertFileTime(localFileTime, fileTime, velmora::platform::utcUnitsFromLocal);
}

DWORD GetTimeZoneInformation(LPTIME_ZONE_INFORMATION timeZone)
{
    using namespace velmora::platform;
    if (timeZone == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return TIME_ZONE_ID_INVALID;
    }
    *timeZone = TIME_ZONE_INFORMATION {};
    std::int64_t now = unixSecondsFromUnits(deviceNowUnits());
    ZoneAt current = zoneAt(now);
    // If the local time is out of range the year becomes 0, for which transitionsIn finds nothing,
    // and the single-offset branch below is taken.
    int year = systemTimeFromUnits(unitsFromUnixSeconds(now + current.offset)).value_or(SYSTEMTIME {}).wYear;
    std::vector<Transition> transitions = transitionsIn(year);
    // One offset for standard time and one for summer time, the larger, whatever the zone calls them
    // (some zones mark their winter offset as the daylight one).
    bool yearlyRule = transitions.size() == 2 && transitions[0].before == transitions[1].after
        && transitions[0].after == transitions[1].before;
    if (!yearlyRule) {
        // The bias counts minutes west of UTC, the opposite sign of the offset: +3600 seconds
        // gives -60.
        timeZone->Bias = -current.offset / 60;
        copyName(current.name, timeZone->StandardName);
        return TIME_ZONE_ID_UNKNOWN;
    }
    // Choosing by the larger offset also suits southern zones, where the year's first change leads
    // back to standard time.
    const Transition& intoDaylight = transitions[0].after > transitions[0].before ? transitions[0] : transitions[1];
    // The reference is bound to the vector element itself, so comparing addresses tells which of
    // the two was taken.
    const Transition& intoStandard = &intoDaylight == &transitions[0] ? transitions[1] : transitions[0];
    long standardOffset = intoStandard.after;
    long daylightOffset = intoDaylight.after;
    timeZone->Bias = -standardOffset / 60;
    timeZone->StandardBias = 0;
    // Counts on top of Bias: with offsets of 3600 and 7200 seconds, Bias is -60 and this is -60,
    // together -120.
    timeZone->DaylightBias = -(daylightOffset - standardOffset) / 60;
    timeZone->StandardDate = ruleFor(intoStandard);
    timeZone->DaylightDate = ruleFor(intoDaylight);
    // The instant is the first second under the new offset, so it yields the name that goes with
    // it.
    copyName(zoneAt(intoStandard.instant).name, timeZone->StandardName);
    copyName(zoneAt(intoDaylight.instant).name, timeZone->DaylightName);
    return current.offset == daylightOffset ? TIME_ZONE_ID_DAYLIGHT : TIME_ZONE_ID_STANDARD;
}

/*
 * Converts a moment between a count of 100 ns units, calendar fields and Unix seconds. The
 * calendar conversions go through a day number relative to 1970, worked out by a pair of inverse
 * functions, and are then shifted to the 1601 origin. The functions keep no state between calls.
 * The two C entry points at the end wrap them and turn an empty result or a null pointer into
 * FALSE with the last error set.
 */
#include "time/Calendar.h"

#include "platform/kernel.h"
#include "platform/time.h"

namespace velmora::platform {

namespace {

constexpr int firstYear = 1601;
constexpr int lastYear = 30827;
constexpr std::int64_t secondsPerDay = 86400;
constexpr std::int64_t daysFrom1601To1970 = 134774;

// Rounds towards minus infinity for a positive divisor, where plain division rounds towards zero:
// -1 / 400 is 0, but this gives -1. The remainder value - quotient * divisor then stays within 0
// to divisor - 1.
std::int64_t floorDivide(std::int64_t value, std::int64_t divisor)
{
    std::int64_t quotient = value / divisor;
    return (value % divisor != 0 && value < 0) ? quotient - 1 : quotient;
}

bool isLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// Days since 1970-01-01 of a Gregorian date, counting years from March so that the leap day comes last.
std::int64_t daysFromCivil(std::int64_t year, int month, int day)
{
    // January and February belong to the year that began the March before, so 1970-01-01 is worked
    // out in 1969.
    year -= month <= 2 ? 1 : 0;
    std::int64_t era = floorDivide(year, 400);
    std::int64_t yearOfEra = year - era * 400;
    // From March on, five months take 153 days: April starts at day (153 + 2) / 5 = 31 and January
    // at (1530 + 2) / 5 = 306.
    std::int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // For 1970-01-01 the era is 4 and the day of the era 135080, so 584388 + 135080 - 719468 = 0.
    return era * 146097 + dayOfEra - 719468;
}

struct CivilDate {
    std::int64_t year;
    int month;
    int day;
};

CivilDate civilFromDays(std::int64_t days)
{
    days += 719468;
    std::int64_t era = floorDivide(days, 146097);
    std::int64_t dayOfEra = days - era * 146097;
    // Takes the leap days out before dividing by 365. On the last day of an era, 146096, this
    // gives 145999 / 365 = 399; without the last term it would be 400, a year too many.
    std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    std::int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
    int day = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    int month = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    return { yearOfEra + era * 400 + (month <= 2 ? 1 : 0), month, day };
}

} // namespace

std::int64_t fileTimeUnits(const FILETIME& fileTime)
{
    // The high half is widened first, because shifting a 32-bit value by 32 is undefined. A set
    // top bit makes the result negative, which systemTimeFromUnits refuses.
    return static_cast<std::int64_t>(
        (static_cast<std::uint64_t>(fileTime.dwHighDateTime) << 32) | fileTime.dwLowDateTime);
}

FILETIME makeFileTime(std::int64_t units)
{
    auto value = static_cast<std::uint64_t>(units);
    return { static_cast<DWORD>(value & 0xFFFFFFFFu), static_cast<DWORD>(value >> 32) };
}

int daysInMonth(int year, int month)
{
    static constexpr int lengths[12] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    if (month < 1 || month > 12) return 0;
    return month == 2 && isLeapYear(year) ? 29 : lengths[month - 1];
}

int dayOfWeek(int year, int month, int day)
{
    // 1970-01-01 was a Thursday.
    std::int64_t days = daysFromCivil(year, month, day) + 4;
    // Five days before 1970 the sum is -1, and rounding down turns it into 6, a Saturday; a plain
    // remainder would be negative.
    return static_cast<int>(days - floorDivide(days, 7) * 7);
}

bool isValidDate(const SYSTEMTIME& time)
{
    return time.wYear >= firstYear && time.wYear <= lastYear && time.wMonth >= 1 && time.wMonth <= 12 && time.wDay >= 1
        && time.wDay <= daysInMonth(time.wYear, time.wMonth);
}

bool isValidTimeOfDay(const SYSTEMTIME& time)
{
    return time.wHour < 24 && time.wMinute < 60 && time.wSecond < 60 && time.wMilliseconds < 1000;
}

std::optional<SYSTEMTIME> systemTimeFromUnits(std::int64_t units)
{
    if (units < 0) return std::nullopt;
    std::int64_t milliseconds = units / fileTimeUnitsPerMillisecond;
    std::int64_t days = milliseconds / (secondsPerDay * 1000);
    std::int64_t millisecondOfDay = milliseconds % (secondsPerDay * 1000);
    CivilDate date = civilFromDays(days - daysFrom1601To1970);
    // The largest 64-bit count falls in the year 30828, so a non-negative value can still be out
    // of range.
    if (date.year > lastYear) return std::nullopt;
    SYSTEMTIME time {};
    time.wYear = static_cast<WORD>(date.year);
    time.wMonth = static_cast<WORD>(date.month);
    time.wDay = static_cast<WORD>(date.day);
    time.wDayOfWeek = static_cast<WORD>(dayOfWeek(time.wYear, date.month, date.day));
    time.wHour = static_cast<WORD>(millisecondOfDay / 3600000);
    time.wMinute = static_cast<WORD>(millisecondOfDay / 60000 % 60);
    time.wSecond = static_cast<WORD>(millisecondOfDay / 1000 % 60);
    time.wMilliseconds = static_cast<WORD>(millisecondOfDay % 1000);
    return time;
}

std::optional<std::int64_t> unitsFromSystemTime(const SYSTEMTIME& time)
{
    // wDayOfWeek is not looked at, so a wrong weekday does not make the time invalid.
    if (!isValidDate(time) || !isValidTimeOfDay(time)) return std::nullopt;
    std::int64_t days = daysFromCivil(time.wYear, time.wMonth, time.wDay) + daysFrom1601To1970;
    std::int64_t seconds = days * secondsPerDay + time.wHour * 3600 + time.wMinute * 60 + time.wSecond;
    return seconds * fileTimeUnitsPerSecond + time.wMilliseconds * fileTimeUnitsPerMillisecond;
}

std::int64_t unixSecondsFromUnits(std::int64_t units)
{
    return floorDivide(units - unixEpochAsFileTime, fileTimeUnitsPerSecond);
}

std::int64_t unitsFromUnixSeconds(std::int64_t seconds)
{
    return seconds * fileTimeUnitsPerSecond + unixEpochAsFileTime;
}

} // namespace velmora::platform

BOOL FileTimeToSystemTime(const FILETIME* fileTime, LPSYSTEMTIME systemTime)
{
    using namespace velmora::platform;
    std::optional<SYSTEMTIME> time = fileTime ? systemTimeFromUnits(fileTimeUnits(*fileTime)) : std::nullopt;
    if (!time || systemTime == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *systemTime = *time;
    return TRUE;
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* systemTime, LPFILETIME fileTime)
{
    using namespace velmora::platform;
    std::optional<std::int64_t> units = systemTime ? unitsFromSystemTime(*systemTime) : std::nullopt;
    if (!units || fileTime == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *fileTime = makeFileTime(*units);
    return TRUE;
}

// Clocks, calendar and local time, the time zone, the user's time and date formats and locale information.
#pragma once

#include "platform/text.h"
#include "platform/types.h"

#include <cstdint>

// File times count 100 ns units since 1601-01-01 00:00 UTC. Calendar times are Gregorian, 1601 to 30827;
// wDayOfWeek (0 = Sunday) is written by every call that fills a SYSTEMTIME and ignored on input.
VELMORA_PLATFORM_API BOOL FileTimeToSystemTime(const FILETIME* fileTime, LPSYSTEMTIME systemTime);
// Fails with ERROR_INVALID_PARAMETER for a field out of range (month 13, February 30, hour 24, ...).
VELMORA_PLATFORM_API BOOL SystemTimeToFileTime(const SYSTEMTIME* systemTime, LPFILETIME fileTime);

// Now, as the device sees it: the real time moved by the device clock (velmora-device clock).
VELMORA_PLATFORM_API void GetSystemTime(LPSYSTEMTIME systemTime);
VELMORA_PLATFORM_API void GetLocalTime(LPSYSTEMTIME systemTime);
VELMORA_PLATFORM_API void GetSystemTimeAsFileTime(LPFILETIME fileTime);

// Local time is that of the process's time zone (TZ, else the system's), with the offset that was in force
// at the time converted, so a summer date converted in winter still shows its summer hour.
VELMORA_PLATFORM_API BOOL FileTimeToLocalFileTime(const FILETIME* fileTime, LPFILETIME localFileTime);
// A local time that a change to summer time skips is read with the offset before the change; one that the
// change back repeats is read as the earlier of the two.
VELMORA_PLATFORM_API BOOL LocalFileTimeToFileTime(const FILETIME* localFileTime, LPFILETIME fileTime);

#define TIME_ZONE_ID_UNKNOWN 0u
#define TIME_ZONE_ID_STANDARD 1u
#define TIME_ZONE_ID_DAYLIGHT 2u
#define TIME_ZONE_ID_INVALID 0xFFFFFFFFu

// Biases are minutes, UTC = local time + bias. A transition date with wYear 0 is a yearly rule: month,
// wDayOfWeek, wDay = its occurrence in the month (5 = the last), and the local wall time of the change.
struct TIME_ZONE_INFORMATION {
    LONG Bias;
    WCHAR StandardName[32];
    SYSTEMTIME StandardDate;
    LONG StandardBias;
    WCHAR DaylightName[32];
    SYSTEMTIME DaylightDate;
    LONG DaylightBias;
};
using LPTIME_ZONE_INFORMATION = TIME_ZONE_INFORMATION*;

// The process's time zone with the rules of the current year. TIME_ZONE_ID_UNKNOWN when the zone keeps one
// offset all year (Bias still holds it, both dates have wMonth 0); otherwise whether daylight time is on now.
VELMORA_PLATFORM_API DWORD GetTimeZoneInformation(LPTIME_ZONE_INFORMATION timeZone);

// Locales. Only the user's locale is known: LOCALE_USER_DEFAULT, LOCALE_SYSTEM_DEFAULT, LOCALE_NEUTRAL and
// the LCID GetUserDefaultLCID gives all name it; other LCIDs fail with ERROR_INVALID_PARAMETER.
using LCID = DWORD;
using LANGID = WORD;
using LCTYPE = DWORD;
#define LOCALE_NEUTRAL 0x0000u
#define LOCALE_USER_DEFAULT 0x0400u
#define LOCALE_SYSTEM_DEFAULT 0x0800u
#define LOCALE_NOUSEROVERRIDE 0x80000000u
#define LOCALE_SABBREVLANGNAME 0x00000003u

// The user's language comes from LC_ALL, LC_MESSAGES or LANG: en_US, en_GB, de, fr, es, sv, it, nl; any
// other language (and "C") counts as British English.
VELMORA_PLATFORM_API LCID GetUserDefaultLCID();
VELMORA_PLATFORM_API LANGID GetUserDefaultLangID();
// LOCALE_SABBREVLANGNAME gives the three-letter language name: ENU, ENG, DEU, FRA, ESN, SVE, ITA, NLD.
// Returns the characters written with the terminator; size 0 asks for that size.
VELMORA_PLATFORM_API int GetLocaleInfoW(LCID locale, LCTYPE type, LPWSTR data, int size);

#define TIME_NOMINUTESORSECONDS 0x00000001u
#define TIME_NOSECONDS 0x00000002u
#define TIME_NOTIMEMARKER 0x00000004u
#define TIME_FORCE24HOURFORMAT 0x00000008u

#define DATE_SHORTDATE 0x00000001u
#define DATE_LONGDATE 0x00000002u
#define DATE_USE_ALT_CALENDAR 0x00000004u
#define DATE_YEARMONTH 0x00000008u
#define DATE_LTRREADING 0x00000010u
#define DATE_RTLREADING 0x00000020u

// Time pictures: h hh (12-hour), H HH (24-hour), m mm, s ss, t tt (first letter of / whole AM-PM marker),
// 'quoted literal' ('' is a quote). A null picture takes the user's locale format (LC_TIME), or "HH:mm:ss".
// The flags apply to both: the fields they drop go with the separator before them; TIME_FORCE24HOURFORMAT
// also drops the marker. A null time is now. Returns the characters written with the terminator; size 0
// asks for that size.
VELMORA_PLATFORM_API int GetTimeFormatW(
    LCID locale, DWORD flags, const SYSTEMTIME* time, LPCWSTR format, LPWSTR buffer, int size);
// Date pictures: d dd (day), ddd dddd (day name), M MM (month), MMM MMMM (month name), y yy yyyy (year),
// 'quoted literal'. Names come from the user's locale (LC_TIME) and are English when it is not installed.
// Without a picture DATE_SHORTDATE (the default), DATE_LONGDATE or DATE_YEARMONTH choose the locale's
// format; with one they must not be given (ERROR_INVALID_FLAGS). Only the Gregorian calendar exists.
VELMORA_PLATFORM_API int GetDateFormatW(
    LCID locale, DWORD flags, const SYSTEMTIME* date, LPCWSTR format, LPWSTR buffer, int size);

namespace velmora::platform {

// Test hook: a fixed "now" (UTC) for every clock reader of this process, or none to follow the clock again.
VELMORA_PLATFORM_API void setNowForTest(bool fixed, const FILETIME& utc);

// The device clock, shared by every process of the device (VELMORA_DEVICE): offsets in milliseconds added to
// the real time and to the tick count. The tick offset only grows, so tick counts never run backwards.
struct DeviceClockOffsets {
    std::int64_t wallMilliseconds = 0;
    std::int64_t tickMilliseconds = 0;
};
VELMORA_PLATFORM_API DeviceClockOffsets deviceClockOffsets();
// Sets the device's wall time; a later time moves the tick count forward by the same amount.
VELMORA_PLATFORM_API bool setDeviceTime(const FILETIME& utc);
// Moves the wall time and the tick count forward together.
VELMORA_PLATFORM_API bool advanceDeviceClock(std::uint64_t milliseconds);
// Brings the wall time back to the real time; the tick offset stays.
// These three fail with the last error set (ERROR_PATH_NOT_FOUND without a device).
VELMORA_PLATFORM_API bool resetDeviceClock();

} // namespace velmora::platform

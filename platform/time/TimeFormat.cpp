// GetTimeFormatW and GetDateFormatW: a picture filled with the fields of a calendar time.
#include "platform/kernel.h"
#include "platform/time.h"
#include "time/Calendar.h"
#include "time/Picture.h"
#include "time/UserLocale.h"

#include <cwchar>

namespace {

using velmora::platform::Picture;
using velmora::platform::UserLocale;

int fail(DWORD error)
{
    SetLastError(error);
    return 0;
}

// A count of two or more pads to two digits: 7 gives "07" for count 2 and "7" for count 1. The
// width is a minimum, so a four-digit year passes whole: 2024 with count 4 stays "2024".
std::wstring number(int value, int count)
{
    wchar_t digits[16];
    std::swprintf(digits, 16, count >= 2 ? L"%02d" : L"%d", value);
    return digits;
}

std::wstring timeField(const Picture::Token& token, const SYSTEMTIME& time, const UserLocale& locale)
{
    switch (token.field) {
    case L'h':
        // Hours 0 and 12 both leave remainder 0 and show as 12, while 15 shows as 3.
        return number(time.wHour % 12 == 0 ? 12 : time.wHour % 12, token.count);
    case L'H':
        return number(time.wHour, token.count);
    case L'm':
        return number(time.wMinute, token.count);
    case L's':
        return number(time.wSecond, token.count);
    case L't': {
        std::wstring marker = locale.timeMarker(time.wHour >= 12);
        // A single letter keeps the marker's first character, "P" for "PM". An empty marker stays
        // empty, since substr accepts position 0 in an empty string.
        return token.count >= 2 ? marker : marker.substr(0, 1);
    }
    default:
        return token.literal;
    }
}

std::wstring dateField(const Picture::Token& token, const SYSTEMTIME& date, const UserLocale& locale)
{
    switch (token.field) {
    case L'd':
        if (token.count <= 2) return number(date.wDay, token.count);
        // The weekday is worked out from year, month and day, so the caller's wDayOfWeek has no
        // effect. Three letters give the short name, four or more the full one.
        return locale.dayName(velmora::platform::dayOfWeek(date.wYear, date.wMonth, date.wDay), token.count == 3);
    case L'M':
        if (token.count <= 2) return number(date.wMonth, token.count);
        return locale.monthName(date.wMonth, token.count == 3);
    case L'y':
        // The year 2005 gives "5" for one letter, "05" for two and "2005" for three or more.
        return token.count <= 2 ? number(date.wYear % 100, token.count) : number(date.wYear, 4);
    default:
        return token.literal;
    }
}

// Joins the text of the tokens in picture order. The field function, timeField or dateField,
// decides what a letter means and returns the literal of a token it has no case for.
template <typename Field>
std::wstring render(const Picture& picture, const SYSTEMTIME& time, const UserLocale& locale, Field field)
{
    std::wstring text;
    for (const Picture::Token& token : picture.tokens())
        text += field(token, time, locale);
    return text;
}

SYSTEMTIME localNow()
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    return now;
}

// Subtracting 1 and masking clears the lowest set bit, so a remainder means a second bit: 6 & 5
// leaves 4. With no bit chosen the result is 0, hence false.
bool hasMoreThanOne(DWORD flags, DWORD choices)
{
    DWORD chosen = flags & choices;
    return (chosen & (chosen - 1)) != 0;
}

} // namespace

int GetTimeFormatW(LCID locale, DWORD flags, const SYSTEMTIME* time, LPCWSTR format, LPWSTR buffer, int size)
{
    constexpr DWORD known
        = TIME_NOMINUTESORSECONDS | TIME_NOSECONDS | TIME_NOTIMEMARKER | TIME_FORCE24HOURFORMAT | LOCALE_NOUSEROVERRIDE;
    if (!velmora::platform::isUserLocale(locale)) return fail(ERROR_INVALID_PARAMETER);
    // A picture from the caller excludes LOCALE_NOUSEROVERRIDE, which concerns the locale's own
    // picture. The other time flags may go with either picture.
    if ((flags & ~known) != 0 || (format != nullptr && (flags & LOCALE_NOUSEROVERRIDE) != 0))
        return fail(ERROR_INVALID_FLAGS);
    SYSTEMTIME shown = time ? *time : localNow();
    if (!velmora::platform::isValidTimeOfDay(shown)) return fail(ERROR_INVALID_PARAMETER);
    UserLocale user;
    Picture picture(format ? std::wstring(format) : user.timePicture(), L"hHmst");
    std::wstring dropped;
    if ((flags & TIME_NOMINUTESORSECONDS) != 0) dropped += L"ms";
    if ((flags & TIME_NOSECONDS) != 0) dropped += L"s";
    // A 24-hour clock needs no marker, so forcing it drops "t" as well.
    if ((flags & (TIME_NOTIMEMARKER | TIME_FORCE24HOURFORMAT)) != 0) dropped += L"t";
    picture.drop(dropped);
    // With the letter changed to "H", timeField takes its 24-hour case: 15 stays 15 instead of
    // becoming 3.
    if ((flags & TIME_FORCE24HOURFORMAT) != 0) picture.replaceField(L'h', L'H');
    return velmora::platform::writeLocaleText(render(picture, shown, user, timeField), buffer, size);
}

int GetDateFormatW(LCID locale, DWORD flags, const SYSTEMTIME* date, LPCWSTR format, LPWSTR buffer, int size)
{
    constexpr DWORD formats = DATE_SHORTDATE | DATE_LONGDATE | DATE_YEARMONTH;
    constexpr DWORD known = formats | DATE_USE_ALT_CALENDAR | DATE_LTRREADING | DATE_RTLREADING | LOCALE_NOUSEROVERRIDE;
    if (!velmora::platform::isUserLocale(locale)) return fail(ERROR_INVALID_PARAMETER);
    // At most one picture and one reading direction may be asked for, and a picture flag cannot
    // accompany the caller's own picture.
    if ((flags & ~known) != 0 || hasMoreThanOne(flags, formats)
        || hasMoreThanOne(flags, DATE_LTRREADING | DATE_RTLREADING)
        || (format != nullptr && (flags & (formats | LOCALE_NOUSEROVERRIDE)) != 0))
        return fail(ERROR_INVALID_FLAGS);
    SYSTEMTIME shown = date ? *date : localNow();
    if (!velmora::platform::isValidDate(shown)) return fail(ERROR_INVALID_PARAMETER);
    UserLocale user;
    // The caller's picture comes first. Without one and without a picture flag, the result is the
    // same as for DATE_SHORTDATE.
    std::wstring text = format          ? std::wstring(format)
        : (flags & DATE_LONGDATE) != 0  ? user.longDatePicture()
        : (flags & DATE_YEARMONTH) != 0 ? user.yearMonthPicture()
                                        : user.shortDatePicture();
    Picture picture(text, L"dMy");
    return velmora::platform::writeLocaleText(render(picture, shown, user, dateField), buffer, size);
}

/*
 * Works out the user's language and time formats from environment variables and answers the locale
 * calls with them. A locale name is reduced to language and territory and looked up in a fixed
 * table, which supplies the identifier, abbreviation and fallback pictures. Messages and times
 * follow separate variables, so the LCID may name one language while the formats come from
 * another. A UserLocale takes its name once, when built, and then chooses between the C library's
 * data and the built-in English names and table pictures, according to whether its locale could be
 * opened.
 */
#include "time/UserLocale.h"

#include "platform/kernel.h"
#include "platform/utf.h"
#include "time/Picture.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <langinfo.h>

namespace velmora::platform {

namespace {

// Kept outside the table because its code is null, and languageOf compares a string with the code
// of each table entry.
constexpr Language defaultLanguage { nullptr, nullptr, 0x0809, L"ENG", L"HH:mm:ss", L"dd/MM/yyyy", L"dd MMMM yyyy" };

// The first match wins, so an entry with a territory must stand before the entry of the same
// language without one: "en_US" finds 0x0409, while "en_GB" passes it and finds 0x0809.
constexpr Language languages[] = {
    { "en", "US", 0x0409, L"ENU", L"h:mm:ss tt", L"M/d/yyyy", L"dddd, MMMM d, yyyy" },
    { "en", nullptr, 0x0809, L"ENG", L"HH:mm:ss", L"dd/MM/yyyy", L"dd MMMM yyyy" },
    { "de", nullptr, 0x0407, L"DEU", L"HH:mm:ss", L"dd.MM.yyyy", L"dddd, d. MMMM yyyy" },
    { "fr", nullptr, 0x040C, L"FRA", L"HH:mm:ss", L"dd/MM/yyyy", L"dddd d MMMM yyyy" },
    { "es", nullptr, 0x0C0A, L"ESN", L"H:mm:ss", L"dd/MM/yyyy", L"dddd, d' de 'MMMM' de 'yyyy" },
    { "sv", nullptr, 0x041D, L"SVE", L"HH:mm:ss", L"yyyy-MM-dd", L"'den 'd MMMM yyyy" },
    { "it", nullptr, 0x0410, L"ITA", L"HH:mm:ss", L"dd/MM/yyyy", L"dddd d MMMM yyyy" },
    { "nl", nullptr, 0x0413, L"NLD", L"HH:mm:ss", L"d-M-yyyy", L"dddd d MMMM yyyy" },
};

// Index 0 is Sunday, the same order as the C library's DAY_1 onwards, so one day number serves
// both sources.
constexpr const wchar_t* englishDays[7]
    = { L"Sunday", L"Monday", L"Tuesday", L"Wednesday", L"Thursday", L"Friday", L"Saturday" };
constexpr const wchar_t* englishMonths[12] = { L"January", L"February", L"March", L"April", L"May", L"June", L"July",
    L"August", L"September", L"October", L"November", L"December" };

// The locale name a category follows, as the C library reads it: LC_ALL, then the category, then LANG.
std::string localeName(const char* categoryVariable)
{
    for (const char* variable : { "LC_ALL", categoryVariable, "LANG" }) {
        const char* value = std::getenv(variable);
        // A variable set to an empty string counts as unset, and the search goes on to the next.
        if (value != nullptr && *value != '\0') return value;
    }
    return {};
}

// "de_AT.UTF-8@euro" names language "de" in territory "AT".
const Language& languageOf(const std::string& name)
{
    // Without "." or "@" the search gives npos, and substr then keeps the whole name.
    std::string base = name.substr(0, name.find_first_of(".@"));
    std::string code = base.substr(0, base.find('_'));
    std::string territory = base.find('_') == std::string::npos ? std::string() : base.substr(base.find('_') + 1);
    // Only the language code is lowered; the territory must match in its case. The cast to
    // unsigned char is needed because tolower is undefined for negative values other than EOF.
    for (char& character : code)
        character = static_cast<char>(std::tolower(static_cast<unsigned char>(character)));
    for (const Language& language : languages) {
        if (code != language.code) continue;
        if (language.territory == nullptr || territory == language.territory) return language;
    }
    return defaultLanguage;
}

bool isClassicName(const std::string& name)
{
    // rfind from position 0 is a prefix test, so "C.UTF-8" counts as classic too.
    return name.empty() || name == "C" || name == "POSIX" || name.rfind("C.", 0) == 0;
}

std::wstring abbreviated(const wchar_t* name)
{
    return std::wstring(name).substr(0, 3);
}

} // namespace

// The reference points into constant data and stays valid, but a later call may return another
// entry if the environment has changed.
const Language& messagesLanguage()
{
    return languageOf(localeName("LC_MESSAGES"));
}

bool isUserLocale(LCID locale)
{
    return locale == LOCALE_USER_DEFAULT || locale == LOCALE_SYSTEM_DEFAULT || locale == LOCALE_NEUTRAL
        || locale == messagesLanguage().lcid;
}

// The result counts the terminator: "12:30" needs 6. Size 0 returns that count before the buffer
// is used, so a null buffer is allowed there. Nothing is written when the buffer is too short.
int writeLocaleText(std::wstring_view text, LPWSTR buffer, int size)
{
    if (size < 0 || (buffer == nullptr && size > 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    int needed = static_cast<int>(text.size()) + 1;
    if (size == 0) return needed;
    if (size < needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::wmemcpy(buffer, text.data(), text.size());
    // A string_view need not end in a terminator, so it is written separately.
    buffer[text.size()] = L'\0';
    return needed;
}

UserLocale::UserLocale()
    : UserLocale(localeName("LC_TIME"))
{
}

// "C" has names, but they are the C library's own and its formats are not a user's choice: the platform's
// English defaults stand in for it as for a locale that is not installed.
UserLocale::UserLocale(const std::string& name)
    : m_language(languageOf(name))
    , m_locale(LC_TIME_MASK, isClassicName(name) ? nullptr : name.c_str())
{
}

// Asks the object's own locale handle, which leaves the process's global locale out of it. Callers
// check installed() first.
std::wstring UserLocale::item(int item) const
{
    return fromUtf8(nl_langinfo_l(static_cast<nl_item>(item), m_locale.handle()));
}

std::wstring UserLocale::dayName(int dayOfWeek, bool abbreviatedName) const
{
    if (!installed()) return abbreviatedName ? abbreviated(englishDays[dayOfWeek]) : englishDays[dayOfWeek];
    return item((abbreviatedName ? ABDAY_1 : DAY_1) + dayOfWeek);
}

std::wstring UserLocale::monthName(int month, bool abbreviatedName) const
{
    if (!installed()) return abbreviatedName ? abbreviated(englishMonths[month - 1]) : englishMonths[month - 1];
    // Months count from 1 but the names start at MON_1, so March is MON_1 + 2.
    return item((abbreviatedName ? ABMON_1 : MON_1) + month - 1);
}

std::wstring UserLocale::timeMarker(bool afternoon) const
{
    if (!installed()) return afternoon ? L"PM" : L"AM";
    return item(afternoon ? PM_STR : AM_STR);
}

std::wstring UserLocale::timePicture() const
{
    if (!installed()) return m_language.timePicture;
    // The C library describes formats in strftime notation; they are converted because the callers
    // build a Picture from the result.
    return Picture::fromStrftime(item(T_FMT), item(T_FMT_AMPM));
}

std::wstring UserLocale::shortDatePicture() const
{
    if (!installed()) return m_language.shortDatePicture;
    return Picture::fromStrftime(item(D_FMT), {});
}

std::wstring UserLocale::longDatePicture() const
{
    // The table's picture serves an installed locale as well, but the day and month names put into
    // it still come from that locale.
    return m_language.longDatePicture;
}

std::wstring UserLocale::yearMonthPicture() const
{
    return L"MMMM yyyy";
}

} // namespace velmora::platform

LCID GetUserDefaultLCID()
{
    return velmora::platform::messagesLanguage().lcid;
}

LANGID GetUserDefaultLangID()
{
    return static_cast<LANGID>(GetUserDefaultLCID() & 0xFFFFu);
}

int GetLocaleInfoW(LCID locale, LCTYPE type, LPWSTR data, int size)
{
    using namespace velmora::platform;
    if (!isUserLocale(locale)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // LOCALE_NOUSEROVERRIDE is masked out before the comparison, so it is accepted and changes
    // nothing.
    if ((type & ~LOCALE_NOUSEROVERRIDE) != LOCALE_SABBREVLANGNAME) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    return writeLocaleText(messagesLanguage().abbreviation, data, size);
}

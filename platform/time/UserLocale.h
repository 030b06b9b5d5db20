// The user's language and the time data of the user's locale, read from the environment on each use.
#pragma once

#include "platform/time.h"
#include "text/Locale.h"

#include <string>
#include <string_view>

namespace velmora::platform {

// What the platform knows of a language; pictures are in the language of GetTimeFormatW/GetDateFormatW.
struct Language {
    const char* code; // "de"; null for the default entry
    const char* territory; // "US"; null for any territory
    LCID lcid;
    const wchar_t* abbreviation;
    const wchar_t* timePicture;
    const wchar_t* shortDatePicture;
    const wchar_t* longDatePicture;
};

// The user's language for messages: LC_ALL, LC_MESSAGES, LANG; British English for "C" and unknown ones.
const Language& messagesLanguage();
// Whether a call naming this LCID means the user's locale.
bool isUserLocale(LCID locale);

// Writes text and its terminator as the locale calls do: size 0 asks for the size, a short buffer fails with
// ERROR_INSUFFICIENT_BUFFER, a null buffer with a size is ERROR_INVALID_PARAMETER.
int writeLocaleText(std::wstring_view text, LPWSTR buffer, int size);

// The user's LC_TIME: names and the time and short-date formats from the installed locale; English names and
// the language's own pictures when the locale is "C" or not installed. Long dates always use the language's.
class UserLocale {
public:
    UserLocale();

    std::wstring dayName(int dayOfWeek, bool abbreviated) const;
    std::wstring monthName(int month, bool abbreviated) const;
    std::wstring timeMarker(bool afternoon) const;
    std::wstring timePicture() const;
    std::wstring shortDatePicture() const;
    std::wstring longDatePicture() const;
    std::wstring yearMonthPicture() const;

private:
    explicit UserLocale(const std::string& name);
    bool installed() const { return static_cast<bool>(m_locale); }
    std::wstring item(int item) const;

    const Language& m_language;
    Locale m_locale;
};

} // namespace velmora::platform

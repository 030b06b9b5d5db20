/*
 * Formats text and reads integers the same way whatever locale the process uses. Both
 * formatClassic() overloads hold a ClassicLocaleScope while formatting, so the decimal separator
 * is a point; the wide one writes to a growing stream, the narrow one measures first and then
 * writes. _wtoi() needs no locale, as it reads the digits itself and clamps the result.
 */
#include "platform/text.h"
#include "text/Locale.h"

#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <cwchar>
#include <memory>
#include <stdio.h>

namespace velmora::platform {

namespace {

// The calling thread formats in the classic locale while this lives; the process locale is left alone.
class ClassicLocaleScope {
public:
    // uselocale() switches only the calling thread and returns the locale it had, which the
    // destructor puts back. A copy would restore it a second time, hence the deleted copy
    // operations.
    ClassicLocaleScope()
        : m_previous(uselocale(Locale::classic()))
    {
    }
    ~ClassicLocaleScope() { uselocale(m_previous); }
    ClassicLocaleScope(const ClassicLocaleScope&) = delete;
    ClassicLocaleScope& operator=(const ClassicLocaleScope&) = delete;

private:
    locale_t m_previous;
};

struct FileCloser {
    void operator()(FILE* file) const { fclose(file); }
};

} // namespace

std::wstring formatClassic(const wchar_t* format, ...)
{
    if (format == nullptr) return {};
    wchar_t* buffer = nullptr;
    size_t size = 0;
    int written;
    {
        // A wide memory stream grows as needed, which vswprintf cannot tell apart from a format error.
        std::unique_ptr<FILE, FileCloser> stream(open_wmemstream(&buffer, &size));
        if (!stream) return {};
        ClassicLocaleScope classic;
        va_list arguments;
        va_start(arguments, format);
        written = vfwprintf(stream.get(), format, arguments);
        va_end(arguments);
    }
    // The block above has to end first: closing the stream flushes it and settles buffer and size.
    // The buffer then belongs to this function and is freed even when formatting failed.
    std::wstring text = written < 0 ? std::wstring() : std::wstring(buffer, size);
    std::free(buffer);
    return text;
}

std::string formatClassic(const char* format, ...)
{
    if (format == nullptr) return {};
    ClassicLocaleScope classic;
    va_list arguments;
    va_start(arguments, format);
    va_list again;
    // The measuring call uses up its argument list, so the second pass needs its own copy.
    va_copy(again, arguments);
    int needed = vsnprintf(nullptr, 0, format, arguments);
    va_end(arguments);
    std::string text;
    // An empty result and a format error (negative) both leave the text empty.
    if (needed > 0) {
        text.resize(static_cast<size_t>(needed));
        // For 1234 the needed length is 4 and the limit 5; the terminator falls on the string's
        // own closing null.
        vsnprintf(text.data(), text.size() + 1, format, again);
    }
    va_end(again);
    return text;
}

} // namespace velmora::platform

int _wtoi(const wchar_t* text)
{
    if (text == nullptr) return 0;
    const wchar_t* cursor = text;
    while (*cursor == L' ' || (*cursor >= L'\t' && *cursor <= L'\r'))
        ++cursor;
    bool negative = *cursor == L'-';
    // At most one sign is taken, so "-+5" gives 0.
    if (*cursor == L'-' || *cursor == L'+') ++cursor;
    long long value = 0;
    for (; *cursor >= L'0' && *cursor <= L'9'; ++cursor) {
        value = value * 10 + (*cursor - L'0');
        // Stopping here keeps long digit runs from overflowing the long long. One above INT_MAX is
        // let through because 2147483648 is the magnitude of INT_MIN: with a minus it is exact,
        // without one it is clamped below.
        if (value > static_cast<long long>(INT_MAX) + 1) break;
    }
    if (negative) value = -value;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

/*
 * Parses and formats numbers, trims text in place and converts between wide text and code pages.
 * Each conversion first settles the source length, then has encoder or decoder wrap the platform
 * call in a lambda, which runs once without output to measure and once more to write. convertInto
 * serves the functions that fill a buffer or hand out a block, convertToText those that return a
 * string, and both measure through convertedLength.
 */
#include "framework/base/TextConversion.h"

#include "framework/base/NumberFormatException.h"

#include <cerrno>
#include <cstring>
#include <cwchar>
#include <limits>
#include <locale>
#include <new>
#include <platform/text.h>
#include <sstream>

namespace {

UINT codePageOf(int codePage)
{
    return codePage == -1 ? CP_ACP : static_cast<UINT>(codePage);
}

bool isBlank(wchar_t character)
{
    return character == L' ' || (character >= L'\t' && character <= L'\r');
}

// The lambda captures the text pointer, not the characters, so it must run while the source is
// alive. With an explicit count the platform call adds no terminator; whoever runs the lambda has
// to provide one.
auto encoder(UINT codePage, const wchar_t* text, int count)
{
    return
        [=](char* out, int size) { return WideCharToMultiByte(codePage, 0, text, count, out, size, nullptr, nullptr); };
}

auto decoder(UINT codePage, const char* text, int count)
{
    return [=](wchar_t* out, int size) { return MultiByteToWideChar(codePage, 0, text, count, out, size); };
}

// The units a conversion of count source units gives, without a terminator; -1 when it fails.
template <class Convert> int convertedLength(int count, Convert convert)
{
    // The platform calls return 0 on failure, so an empty source is answered here to keep it apart
    // from a failed conversion.
    if (count == 0) return 0;
    int needed = convert(nullptr, 0);
    return needed < 1 ? -1 : needed;
}

template <class Target, class Convert> Target* convertInto(int count, Target* buffer, int bufferSize, Convert convert)
{
    int needed = convertedLength(count, convert);
    if (needed < 0) return nullptr;
    if (buffer) {
        if (bufferSize < 1) return nullptr;
        // Filled before the fit check, so a text that is too long leaves an empty string. The
        // zeros also supply the terminator that convert does not write.
        std::memset(buffer, 0, sizeof(Target) * static_cast<size_t>(bufferSize));
        // One unit stays reserved for the terminator: 5 converted units need a bufferSize of 6,
        // while with 5 the test 5 > 4 gives null.
        if (needed > bufferSize - 1) return nullptr;
        if (needed > 0) convert(buffer, needed);
        return buffer;
    }
    Target* block = new (std::nothrow) Target[static_cast<size_t>(needed) + 1]();
    if (block && needed > 0) convert(block, needed);
    return block;
}

template <class Text, class Convert> Text convertToText(int count, Convert convert)
{
    int needed = convertedLength(count, convert);
    // A failed conversion (-1) and an empty source (0) both come out as empty text.
    if (needed < 1) return {};
    Text result(static_cast<size_t>(needed), 0);
    convert(result.data(), needed);
    return result;
}

} // namespace

std::int32_t parseNumber(const std::wstring& text)
{
    const wchar_t* start = text.c_str();
    wchar_t* end = nullptr;
    // wcstoll leaves errno alone on success, so an ERANGE left by an earlier call would reject a
    // good number.
    errno = 0;
    long long value = std::wcstoll(start, &end, 10);
    bool inRange = errno != ERANGE && value >= std::numeric_limits<std::int32_t>::min()
        && value <= std::numeric_limits<std::int32_t>::max();
    // end stays at start when no digit was read, which tells "abc" from a real 0.
    if (end == start || !inRange)
        throw NumberFormatException(L"NumberFormatException: could not convert (" + text + L") to a number\n.");
    return static_cast<std::int32_t>(value);
}

std::wstring intToString(std::int32_t value)
{
    std::wostringstream stream;
    // A global locale with digit grouping could otherwise turn 1234567 into "1,234,567".
    stream.imbue(std::locale::classic());
    stream << value;
    return stream.str();
}

std::wstring formatDuration(std::uint32_t seconds)
{
    wchar_t text[32];
    // 3661 seconds give 01:01:01. The largest input gives 1193046:28:15, well within the 32
    // characters.
    std::swprintf(
        text, sizeof text / sizeof text[0], L"%02u:%02u:%02u", seconds / 3600, seconds / 60 % 60, seconds % 60);
    return text;
}

void trimText(wchar_t* text)
{
    if (text == nullptr || *text == L'\0') return;
    const wchar_t* first = text;
    while (isBlank(*first))
        ++first;
    size_t length = std::wcslen(first);
    // The two ranges overlap, hence wmemmove. The terminator is not moved with them; the last line
    // writes it, also for a text of blanks only, where length is 0.
    std::wmemmove(text, first, length);
    while (length > 0 && isBlank(text[length - 1]))
        --length;
    text[length] = L'\0';
}

char* wideToAnsiAlloc(const wchar_t* text, int length, char* buffer, int bufferSize, int codePage)
{
    if (text == nullptr || length < 0) return nullptr;
    int count = length == 0 ? static_cast<int>(std::wcslen(text)) : length;
    return convertInto(count, buffer, bufferSize, encoder(codePageOf(codePage), text, count));
}

wchar_t* ansiToWideAlloc(const char* text, int length, wchar_t* buffer, int bufferSize, int codePage)
{
    if (text == nullptr || length < 0) return nullptr;
    int count = length == 0 ? static_cast<int>(std::strlen(text)) : length;
    return convertInto(count, buffer, bufferSize, decoder(codePageOf(codePage), text, count));
}

char* wstringToAnsiAlloc(const std::wstring& text)
{
    return wideToAnsiAlloc(text.c_str(), 0, nullptr, 0);
}

std::wstring ansiToWString(const char* text, int length)
{
    if (text == nullptr || length < 0) return {};
    int count = length == 0 ? static_cast<int>(std::strlen(text)) : length;
    return convertToText<std::wstring>(count, decoder(CP_ACP, text, count));
}

std::wstring toWide(const std::string& text)
{
    return ansiToWString(text.data(), static_cast<int>(text.size()));
}

std::string ansiStringFromWide(const wchar_t* text, int length)
{
    if (text == nullptr || length < 0) return {};
    int count = length == 0 ? static_cast<int>(std::wcslen(text)) : length;
    return convertToText<std::string>(count, encoder(CP_ACP, text, count));
}

std::string toMultiByte(const std::wstring& text)
{
    return ansiStringFromWide(text.data(), static_cast<int>(text.size()));
}

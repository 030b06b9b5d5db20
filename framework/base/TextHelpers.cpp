/*
 * Offers small text helpers: lower-casing and decoding are passed on to other functions, space
 * trimming and number formatting are done here.
 */
#include "framework/base/TextHelpers.h"

#include <platform/text.h>

#include "framework/base/TextConversion.h"

std::wstring toLowerCopy(const std::wstring& text)
{
    return velmora::platform::toLowerCase(text);
}

std::wstring trimWhitespace(const std::wstring& text)
{
    std::size_t first = text.find_first_not_of(L' ');
    // Past this check a non-space exists, so find_last_not_of finds one too.
    if (first == std::wstring::npos) return {};
    return text.substr(first, text.find_last_not_of(L' ') - first + 1);
}

std::wstring multiByteToWide(const std::string& text)
{
    return toWide(text);
}

std::wstring intToWString(std::int64_t value)
{
    return std::to_wstring(value);
}

// Small text functions of the HTTP client, also used by the music library.
#pragma once

#include <cstdint>
#include <string>

// Each character lower-cased, whatever the process locale.
std::wstring toLowerCopy(const std::wstring& text);
// Without leading and trailing space characters (only ' '; tabs and line breaks stay). A text of spaces becomes
// empty.
std::wstring trimWhitespace(const std::wstring& text);
// UTF-8 to wide text; bytes that are not UTF-8 read as Windows-1252.
std::wstring multiByteToWide(const std::string& text);
// Decimal, at most 20 characters.
std::wstring intToWString(std::int64_t value);

// Numbers and texts: parsing, formatting, trimming and the code-page conversions of the framework.
#pragma once

#include <cstdint>
#include <string>

// The number at the start of the text, after leading blanks; what follows it is ignored (" 42abc" is 42).
// Throws NumberFormatException when the text does not start with a number or the number leaves the int32
// range.
std::int32_t parseNumber(const std::wstring& text);

// Decimal text in the classic locale, whatever the process locale.
std::wstring intToString(std::int32_t value);
// "hh:mm:ss"; the hours are not limited to 24 or to two digits.
std::wstring formatDuration(std::uint32_t seconds);
// Removes leading and trailing blanks (space, tab, line feed, vertical tab, form feed, carriage return) in
// place; a null or empty text is left alone.
void trimText(wchar_t* text);

// The code page -1 is the system's ANSI code page. A length of 0 converts the whole text.
//
// Into a caller's buffer of bufferSize units: the buffer is zero-filled, the text converted and always
// terminated inside it; a text that does not fit leaves the buffer empty and gives null. Without a buffer the
// result is a new zero-filled block (free it with delete[]). Null when there is nothing to convert.
char* wideToAnsiAlloc(const wchar_t* text, int length, char* buffer, int bufferSize, int codePage = -1);
wchar_t* ansiToWideAlloc(const char* text, int length, wchar_t* buffer, int bufferSize, int codePage = -1);
// A new terminated ANSI block (free it with delete[]).
char* wstringToAnsiAlloc(const std::wstring& text);

std::wstring ansiToWString(const char* text, int length);
std::wstring toWide(const std::string& text);
std::string ansiStringFromWide(const wchar_t* text, int length);
std::string toMultiByte(const std::wstring& text);

// Texts inside tags: converted from exactly the bytes of their field, never past it.
#pragma once

#include <platform/types.h>
#include <string>
#include <string_view>

// Narrow text up to its first zero byte, through a code page of the platform (CP_ACP, CP_UTF8).
std::wstring codePageTagText(UINT codePage, const BYTE* bytes, size_t count);
// UTF-16 text up to its first zero character; an odd last byte is dropped.
std::wstring utf16TagText(const BYTE* bytes, size_t count, bool bigEndian = false);
// Removes leading and trailing blanks.
void trimBlanks(std::wstring& text);
// The decimal number at the start of the text (blanks before it skipped), at most 65535; 0 without one.
WORD leadingTrackNumber(std::wstring_view text);

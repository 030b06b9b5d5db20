// Code pages, case-insensitive wide compares and locale-independent number formatting.
#pragma once

#include "platform/types.h"

#include <string>
#include <string_view>

#ifndef ERROR_INVALID_FLAGS
#define ERROR_INVALID_FLAGS 1004L
#endif

// Code pages. The ANSI code page of this platform is UTF-8: CP_ACP and CP_UTF8 read a text that is not
// valid UTF-8 as Windows-1252 (files written on other systems still read) and write UTF-8.
#define CP_ACP 0u
#define CP_UTF8 65001u
#define CP_WINDOWS_1252 1252u

#define MB_PRECOMPOSED 0x00000001u
// Fail with ERROR_NO_UNICODE_TRANSLATION on bytes that are not valid UTF-8 instead of falling back.
#define MB_ERR_INVALID_CHARS 0x00000008u
// Accepted and always in effect: a character the code page cannot hold becomes the default character.
#define WC_NO_BEST_FIT_CHARS 0x00000400u

// Wide text is 32-bit here: one wide character per code point, so counts are code points.
// A byte or character count of -1 converts up to and including the terminator; an output size of 0
// asks for the size needed; a result that does not fit fails with ERROR_INSUFFICIENT_BUFFER.
VELMORA_PLATFORM_API int MultiByteToWideChar(
    UINT codePage, DWORD flags, LPCSTR multiByte, int byteCount, LPWSTR wide, int wideCount);
// For code page 1252, a character it cannot hold becomes defaultChar's first byte ('?' when null) and
// *usedDefaultChar tells whether that happened. CP_UTF8 takes neither (ERROR_INVALID_PARAMETER, as on the
// device); CP_ACP accepts both and never uses the default character.
VELMORA_PLATFORM_API int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int wideCount, LPSTR multiByte,
    int byteCount, LPCSTR defaultChar, BOOL* usedDefaultChar);
// 65001.
VELMORA_PLATFORM_API UINT GetACP();

// Case-insensitive compares with Unicode simple case folding, whatever the process locale: Latin, Greek
// (final sigma included), Cyrillic and the other cased scripts. The result orders the folded texts by code
// point. A null text gives 0x7FFFFFFF.
VELMORA_PLATFORM_API int _wcsicmp(const wchar_t* left, const wchar_t* right);
VELMORA_PLATFORM_API int _wcsnicmp(const wchar_t* left, const wchar_t* right, size_t count);
// The C run-time's wide text to integer: leading blanks, a sign, decimal digits; 0 when there is no number;
// clamped to the int range.
VELMORA_PLATFORM_API int _wtoi(const wchar_t* text);

namespace velmora::platform {

// Upper and lower case of a character and a text, independent of the process locale.
VELMORA_PLATFORM_API wchar_t toLowerCase(wchar_t character);
VELMORA_PLATFORM_API wchar_t toUpperCase(wchar_t character);
VELMORA_PLATFORM_API std::wstring toLowerCase(std::wstring_view text);
VELMORA_PLATFORM_API std::wstring toUpperCase(std::wstring_view text);
// The simple case folding of a character: what the case-insensitive compares compare.
VELMORA_PLATFORM_API wchar_t caseFold(wchar_t character);
// Negative, 0 or positive as _wcsicmp, for texts that may hold null characters.
VELMORA_PLATFORM_API int compareIgnoringCase(std::wstring_view left, std::wstring_view right);

// printf-style formatting in the classic locale ('.' as the decimal point, no digit grouping) whatever the
// process locale, for texts that go to files, URLs and the screen. Narrow %s arguments are UTF-8.
// An invalid format or argument gives an empty text.
VELMORA_PLATFORM_API std::wstring formatClassic(const wchar_t* format, ...);
VELMORA_PLATFORM_API std::string formatClassic(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace velmora::platform

// Names and hashes of track paths.
#pragma once

#include <platform/types.h>
#include <string>
#include <string_view>

// The name shown for a track: the file name without its extension when the extension is a known media type,
// else the whole file name; at most 259 characters. E_FAIL for a null path or out text.
HRESULT getDisplayName(const wchar_t* path, size_t length, std::wstring* text);
// The djb2 hash (5381, then hash * 33 + character), characters lower-cased unless caseSensitive; 5381 for a
// null or empty text.
DWORD hashPathNoCase(const wchar_t* text, size_t length, bool caseSensitive);
// The text after the last separator ('\' or '/'), or the whole path.
std::wstring_view fileNameOf(std::wstring_view path);
// The name cut at its last '.', unless that '.' is its first character.
std::wstring_view stripExtension(std::wstring_view name);

// The genre list of ID3v1 tags, which every parser's genre field indexes.
#pragma once

#include <platform/types.h>
#include <string_view>

// Returned for a genre name the list does not hold; also the list's end entry.
constexpr DWORD kUnknownGenre = 148;

// The index of the name, compared case-sensitively over at most 22 characters; kUnknownGenre when none matches.
DWORD genreIndexByName(std::wstring_view name);
// The name of a list index; null for kUnknownGenre and above.
const wchar_t* genreName(DWORD index);

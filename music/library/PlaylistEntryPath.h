// Entries of playlist files turned into device paths.
#pragma once

#include <cstddef>
#include <platform/types.h>
#include <string>
#include <string_view>

// Device paths hold at most this many characters, the terminator included.
constexpr size_t kPlaylistPathCapacity = 260;

// The device path an entry of the playlist file at playlistPath names. '/' reads as '\'. An entry starting with
// '\' is absolute; ".\" and any number of "..\" start it from the playlist's folder or the folders above it
// (never above the root); anything else is relative to the playlist's folder. Line ends, blanks and zero bytes at
// the end are dropped; the bytes are ANSI text.
//
// 0 and the path in out; E_FAIL for a null argument, an entry shorter than 2 bytes, a '.' that starts no
// ".\" or "..\", a zero byte inside the entry, bytes that do not convert, or a path too long for the capacity.
HRESULT resolvePlaylistEntryPath(const char* entry, size_t length, std::wstring_view playlistPath, std::wstring* out);

// The playlist's folder with `levelsUp` folders climbed, its last '\' included; the root at most.
std::wstring playlistFolderPrefix(std::wstring_view playlistPath, size_t levelsUp);

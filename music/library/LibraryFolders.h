// The device folders the music library searches.
#pragma once

#include <string>

// The My Music folder, created when missing; empty when the device gives none.
std::wstring getMyMusicFolder();
// "\MUSIC".
std::wstring getMusicFolder();
// "\PLAYLISTS".
std::wstring getPlaylistsFolder();
// The storage card's folder from the registry, starting with '\'; empty when the device names none.
std::wstring getStorageCardFolder();

// The process-wide playlist items, one per path, so that the content manager, its jobs and the playlist page
// share one item and its track-count events.
#pragma once

#include "framework/base/RefPtr.h"
#include "music/library/PlaylistDataItem.h"

#include <string>

// The item of the path (paths that differ only in case are one path), made with name and type on first request;
// a later request gets it unchanged. Thread-safe.
RefPtr<PlaylistDataItem> getPlaylistItem(const std::wstring& name, const std::wstring& path, std::int32_t type);
// Releases every item.
void clearPlaylistRegistry();
// True when the path names an existing file or folder.
bool fileExists(const std::wstring& path);
// Sort order of playlists: names without regard to case over at most 260 characters; a null item never sorts
// first.
bool comparePlaylistNames(const RefPtr<PlaylistDataItem>& first, const RefPtr<PlaylistDataItem>& second);

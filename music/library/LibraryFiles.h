// The tracks of a playlist item and the playlist files below a folder.
#pragma once

#include "framework/base/RefPtr.h"
#include "music/library/AudioDataItem.h"
#include "music/library/PlaylistDataItem.h"

#include <platform/types.h>
#include <string>
#include <vector>

// An existing file to list or count as a track: not a folder, not hidden, audio by its extension and not
// protected.
bool isPlayableTrack(const std::wstring& path, DWORD attributes);

// A playlist file (type 0): the out list becomes its tracks, with the reader's result. A folder: its playable
// files, in the order the file system gives them, are appended (no sub-folders); 0 when one was, else
// E_INVALIDARG. E_INVALIDARG for a null item.
HRESULT getTracks(PlaylistDataItem* item, std::vector<RefPtr<AudioDataItem>>& tracks);

// Appends the paths of the playlist files in folder and, while depth is above 0, in its sub-folders (depth - 1
// each), hidden files included. Links to folders are not followed.
void findPlaylistFiles(const std::wstring& folder, int depth, std::vector<std::wstring>& paths);

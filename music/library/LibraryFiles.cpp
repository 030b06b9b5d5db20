/*
 * Turns playlist items into track lists and walks folder trees for playlist files, keeping no
 * state between calls. getTracks lets PlaylistFileReader read a playlist file, but lists a folder
 * itself and filters the entries through isPlayableTrack. findPlaylistFiles calls itself for
 * sub-folders and collects paths, not items.
 */
#include "music/library/LibraryFiles.h"

#include "music/library/LibraryFolders.h"
#include "music/library/PlaylistFileReader.h"
#include "music/tags/MediaTypeTable.h"

#include <platform/files.h>

bool isPlayableTrack(const std::wstring& path, DWORD attributes)
{
    if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN)) return false;
    return isAudioFile(path.c_str(), path.size()) && !isDrmProtected(path.c_str());
}

HRESULT getTracks(PlaylistDataItem* item, std::vector<RefPtr<AudioDataItem>>& tracks)
{
    if (!item) return E_INVALIDARG;
    std::wstring path = item->getPath();
    if (item->getType() == kPlaylistTypeFile) {
        tracks.clear();
        const PlaylistFileReader reader { PlaylistSearchFolders { getMyMusicFolder(), getStorageCardFolder() } };
        std::vector<std::wstring> paths;
        HRESULT result = reader.read(path, &paths);
        // Tracks are added even when the reader reports a failure, so result and list can
        // disagree.
        for (const std::wstring& track : paths)
            tracks.push_back(new AudioDataItem(track));
        return result;
    }
    bool appended = false;
    WIN32_FIND_DATAW entry {};
    // The folder path must end in '\': "\Music\" gives "\Music\*", while "\Music" would search for
    // "\Music*".
    HANDLE search = FindFirstFileW((path + L"*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) return E_INVALIDARG;
    do {
        std::wstring track = path + entry.cFileName;
        // continue jumps to the loop condition, so the next entry is still fetched.
        if (!isPlayableTrack(track, entry.dwFileAttributes)) continue;
        tracks.push_back(new AudioDataItem(track));
        appended = true;
    } while (FindNextFileW(search, &entry));
    FindClose(search);
    // The list may have held tracks before the call, so its size cannot tell whether this folder
    // added one.
    return appended ? S_OK : E_INVALIDARG;
}

void findPlaylistFiles(const std::wstring& folder, int depth, std::vector<std::wstring>& paths)
{
    WIN32_FIND_DATAW entry {};
    // Here the folder comes without a closing '\', unlike in getTracks.
    HANDLE search = FindFirstFileW((folder + L"\\*.*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        std::wstring path = folder + L"\\" + entry.cFileName;
        // A link to a folder comes without the directory bit, so the walk never enters a loop of links.
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            if (depth > 0) findPlaylistFiles(path, depth - 1, paths);
        } else if (isPlaylistFile(path.c_str(), path.size())) {
            paths.push_back(path);
        }
    } while (FindNextFileW(search, &entry));
    FindClose(search);
}

/*
 * Supplies the library's folder paths, two of them fixed and two asked from the system at each
 * call, with an empty string for one that is not available.
 */
#include "music/library/LibraryFolders.h"

#include "framework/base/RegistryAccess.h"

#include <platform/shlobj.h>

std::wstring getMyMusicFolder()
{
    wchar_t path[MAX_PATH] = {};
    if (!SHGetSpecialFolderPath(nullptr, path, CSIDL_MYMUSIC, TRUE)) return {};
    return path;
}

std::wstring getMusicFolder()
{
    return L"\\MUSIC";
}

std::wstring getPlaylistsFolder()
{
    return L"\\PLAYLISTS";
}

std::wstring getStorageCardFolder()
{
    wchar_t folder[MAX_PATH] = {};
    DWORD size = MAX_PATH;
    if (regQueryValue(L"System\\StorageManager\\Profiles\\SDMemory\\", L"Folder", folder, &size) != 0) return {};
    std::wstring text(folder, size);
    if (text.empty()) return {};
    // "Storage Card" becomes "\Storage Card", a path from the root.
    if (text.front() != L'\\') text.insert(text.begin(), L'\\');
    return text;
}

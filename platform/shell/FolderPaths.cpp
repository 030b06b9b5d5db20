// The special folders: fixed places below the device root, as on the device.
#include "platform/device.h"
#include "platform/files.h"
#include "platform/kernel.h"
#include "platform/shlobj.h"

#include <cwchar>
#include <string>

namespace {

struct SpecialFolder {
    int folder;
    const wchar_t* path;
};

// Each path starts with a backslash and has none at its end; createFolder relies on both when it
// splits a path into levels.
const SpecialFolder s_folders[] = {
    { CSIDL_PROGRAM_FILES, L"\\Program Files" },
    { CSIDL_MYMUSIC, L"\\My Documents\\My Music" },
};

const wchar_t* folderPath(int folder)
{
    for (const SpecialFolder& entry : s_folders) {
        if (entry.folder == folder) return entry.path;
    }
    return nullptr;
}

bool isFolder(const std::wstring& path)
{
    DWORD attributes = GetFileAttributesW(path.c_str());
    // INVALID_FILE_ATTRIBUTES has all bits set, so without the first test a missing path would
    // pass as a folder.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Creates the folder and any missing folder above it; the last error tells why when it cannot.
bool createFolder(const std::wstring& path)
{
    // The search starts at 1 to pass over the leading backslash. For \My Documents\My Music it
    // finds the separator at 13 and handles \My Documents first, then finds no more and handles
    // the whole path.
    for (std::size_t separator = path.find(L'\\', 1);; separator = path.find(L'\\', separator + 1)) {
        std::wstring level = path.substr(0, separator);
        if (!isFolder(level) && !CreateDirectoryW(level.c_str(), nullptr)) return false;
        // Leaving here also keeps npos + 1 from wrapping to 0 and starting the search again.
        if (separator == std::wstring::npos) return true;
    }
}

} // namespace

BOOL SHGetSpecialFolderPath(HWND owner, LPWSTR path, int folder, BOOL create)
{
    // The create flag may be joined to the folder number, so it is taken off before the lookup.
    const wchar_t* devicePath = folderPath(folder & ~CSIDL_FLAG_CREATE);
    if (!path || !devicePath) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!velmora::platform::deviceRoot()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    std::wstring wanted(devicePath);
    if (!isFolder(wanted)) {
        if (!create && (folder & CSIDL_FLAG_CREATE) == 0) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            return FALSE;
        }
        // The last error left by createFolder stands.
        if (!createFolder(wanted)) return FALSE;
    }
    std::wcscpy(path, devicePath);
    return TRUE;
}

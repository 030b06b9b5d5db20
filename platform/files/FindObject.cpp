/*
 * Turns a list of names collected earlier into search results, one per call. Each name is looked
 * up again when its turn comes, so attributes, times and size are those of that moment, and m_next
 * moves on even for a skipped name.
 */
#include "files/FindObject.h"

#include <algorithm>
#include <cwchar>

#include "files/FileInformation.h"
#include "platform/utf.h"

namespace velmora::platform {

FindObject::FindObject(std::filesystem::path folder, std::vector<std::string> names, bool foldersOnly)
    : m_folder(std::move(folder))
    , m_names(std::move(names))
    , m_foldersOnly(foldersOnly)
{
}

bool FindObject::next(WIN32_FIND_DATAW& data)
{
    while (m_next < m_names.size()) {
        const std::string& name = m_names[m_next++];
        // An entry removed since the search began is left out.
        std::optional<FileInformation> information = describeEntry(m_folder / name, LinkedFolders::AsLinks);
        if (!information) continue;
        if (m_foldersOnly && !(information->attributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
        // Clears what the caller's structure held from an earlier entry, since only some fields
        // are set below.
        data = WIN32_FIND_DATAW {};
        data.dwFileAttributes = information->attributes;
        data.ftCreationTime = information->creationTime;
        data.ftLastAccessTime = information->lastAccessTime;
        data.ftLastWriteTime = information->lastWriteTime;
        // The 64-bit size goes out in two halves: 0x100000005 becomes high 1 and low 5.
        data.nFileSizeHigh = static_cast<DWORD>(information->size >> 32);
        data.nFileSizeLow = static_cast<DWORD>(information->size & 0xFFFFFFFFu);
        std::wstring wideName = fromUtf8(name);
        // At most 259 characters are copied, which leaves room for the terminator.
        size_t length = std::min(wideName.size(), size_t { MAX_PATH - 1 });
        std::wmemcpy(data.cFileName, wideName.data(), length);
        data.cFileName[length] = L'\0';
        return true;
    }
    return false;
}

}  // namespace velmora::platform

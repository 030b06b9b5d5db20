/*
 * Reports and changes the attributes of entries given by name. Both getters go through
 * describeNamed, which maps the name to a host path, describes the entry and sets the last error
 * on failure. The setter can change just the write permission bits, as the hidden attribute
 * follows from a leading dot in the name.
 */
#include <sys/stat.h>

#include <cerrno>

#include "files/FileErrors.h"
#include "files/FileInformation.h"
#include "platform/device.h"
#include "platform/files.h"
#include "platform/kernel.h"

using namespace velmora::platform;

namespace {

// Archive and normal are accepted without effect. Other bits, such as the directory bit a getter
// returns, make the call fail.
constexpr DWORD s_settableAttributes
    = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NORMAL;

// The information of a named entry; none with the last error set.
std::optional<FileInformation> describeNamed(LPCWSTR fileName)
{
    if (fileName == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return std::nullopt;
    }
    std::optional<std::filesystem::path> host = hostPath(fileName, PathKind::Program);
    if (!host) return std::nullopt;
    std::optional<FileInformation> information = describeEntry(*host, LinkedFolders::AsFolders);
    if (!information) SetLastError(fileError(errno, *host));
    return information;
}

}  // namespace

DWORD GetFileAttributesW(LPCWSTR fileName)
{
    std::optional<FileInformation> information = describeNamed(fileName);
    return information ? information->attributes : INVALID_FILE_ATTRIBUTES;
}

BOOL GetFileAttributesExW(LPCWSTR fileName, GET_FILEEX_INFO_LEVELS infoLevel, LPVOID fileInformation)
{
    if (infoLevel != GetFileExInfoStandard || fileInformation == nullptr) return failWith(ERROR_INVALID_PARAMETER);
    std::optional<FileInformation> information = describeNamed(fileName);
    if (!information) return FALSE;
    auto* data = static_cast<LPWIN32_FILE_ATTRIBUTE_DATA>(fileInformation);
    // The caller's structure is filled after the lookup has succeeded, so a failed call leaves it
    // untouched.
    data->dwFileAttributes = information->attributes;
    data->ftCreationTime = information->creationTime;
    data->ftLastAccessTime = information->lastAccessTime;
    data->ftLastWriteTime = information->lastWriteTime;
    // A size of 5 GiB, 0x140000000, gives high part 1 and low part 0x40000000.
    data->nFileSizeHigh = static_cast<DWORD>(information->size >> 32);
    data->nFileSizeLow = static_cast<DWORD>(information->size & 0xFFFFFFFFu);
    return TRUE;
}

BOOL SetFileAttributesW(LPCWSTR fileName, DWORD fileAttributes)
{
    if (fileName == nullptr || (fileAttributes & ~s_settableAttributes)) return failWith(ERROR_INVALID_PARAMETER);
    std::optional<std::filesystem::path> host = hostPath(fileName);
    if (!host) return FALSE;
    struct stat status;
    // stat follows links, as chmod does below, so for a link the mode read and the mode changed
    // are both the target's.
    if (stat(host->c_str(), &status) != 0) return failWithErrno(errno, *host);
    // Hidden is the name itself; it cannot be given or taken away without renaming.
    bool hiddenName = host->filename().native().starts_with('.');
    if (hiddenName != ((fileAttributes & FILE_ATTRIBUTE_HIDDEN) != 0)) return failWith(ERROR_INVALID_PARAMETER);
    // Folders are never reported as read-only, so the request succeeds and their permissions stay
    // as they are.
    if (S_ISDIR(status.st_mode)) return TRUE;
    mode_t mode = status.st_mode & 07777;
    // Setting read-only turns 0644 into 0444. Clearing it turns 0444 into 0644, but keeps 0664,
    // which already has a write bit.
    mode_t wanted = (fileAttributes & FILE_ATTRIBUTE_READONLY) ? (mode & ~0222) : ((mode & 0222) ? mode : mode | 0200);
    if (wanted != mode && chmod(host->c_str(), wanted) != 0) return failWithErrno(errno, *host);
    return TRUE;
}

/*
 * Translates errno values into the device's error numbers and offers the one-line failure returns
 * of the BOOL calls. failWithErrno joins the two: fileError picks the number, failWith stores it.
 */
#include "files/FileErrors.h"

#include <sys/stat.h>

#include <cerrno>

#include "platform/files.h"
#include "platform/kernel.h"

namespace velmora::platform {

namespace {

// Follows links; a path that cannot be examined counts as no folder.
bool isFolder(const std::filesystem::path& path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

DWORD fileError(int error, const std::filesystem::path& path)
{
    switch (error) {
    case ENOENT:
        // An empty path has an empty parent, which stat rejects, so it gives ERROR_PATH_NOT_FOUND.
        // This check can overwrite errno, so a caller that still needs the value must save it
        // first.
        return isFolder(path.parent_path()) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
    case ENOTDIR:
    case ELOOP:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
        return ERROR_ACCESS_DENIED;
    case EEXIST:
        return ERROR_FILE_EXISTS;
    case ENOTEMPTY:
        return ERROR_DIR_NOT_EMPTY;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return ERROR_DISK_FULL;
    case EMFILE:
    case ENFILE:
        return ERROR_TOO_MANY_OPEN_FILES;
    case ENAMETOOLONG:
        return ERROR_FILENAME_EXCED_RANGE;
    case EXDEV:
        return ERROR_NOT_SAME_DEVICE;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case EBADF:
        return ERROR_INVALID_HANDLE;
    case EINVAL:
        return ERROR_INVALID_PARAMETER;
    default:
        return ERROR_GEN_FAILURE;
    }
}

BOOL failWith(DWORD error)
{
    SetLastError(error);
    return FALSE;
}

BOOL failWithErrno(int error, const std::filesystem::path& path)
{
    return failWith(fileError(error, path));
}

}  // namespace velmora::platform

/*
 * Maps errno values to Win32 error codes through one switch and stores the result as the last
 * error.
 */
#include "kernel/SystemError.h"

#include <cerrno>

#include "platform/kernel.h"

namespace velmora::platform {

DWORD win32ErrorFromErrno(int error)
{
    switch (error) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS: return ERROR_ACCESS_DENIED;
    case EBADF: return ERROR_INVALID_HANDLE;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case ENOSPC: return ERROR_DISK_FULL;
    case ENAMETOOLONG: return ERROR_INVALID_NAME;
    case ENOEXEC:
    case ELIBBAD: return ERROR_BAD_FORMAT;
    // pthread_create returns EAGAIN when resources for another thread run out, and
    // ThreadObject::start passes that here, so it counts as a memory shortage.
    case EAGAIN: return ERROR_NOT_ENOUGH_MEMORY;
    case ESRCH: return ERROR_INVALID_PARAMETER;
    case ETIMEDOUT: return ERROR_TIMEOUT;
    case ENOSYS:
    case EOPNOTSUPP: return ERROR_NOT_SUPPORTED;
    // An unlisted errno still becomes an error, so a failure is not reported as ERROR_SUCCESS.
    default: return ERROR_INVALID_FUNCTION;
    }
}

void setLastErrorFromErrno(int error)
{
    SetLastError(win32ErrorFromErrno(error));
}

}  // namespace velmora::platform

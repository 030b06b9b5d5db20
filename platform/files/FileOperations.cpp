#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "files/FileErrors.h"
#include "files/FileOpening.h"
#include "files/ShareGuard.h"
#include "files/ShareLocks.h"
#include "platform/device.h"
#include "platform/files.h"
#include "platform/kernel.h"
#include "platform/utf.h"

using namespace velmora::platform;

namespace {

namespace fs = std::filesystem;

std::optional<fs::path> hostOf(LPCWSTR name)
{
    if (name != nullptr) return hostPath(name);
    SetLastError(ERROR_INVALID_PARAMETER);
    return std::nullopt;
}

// Under a ShareGuard: 0 when the regular file at host may be deleted or moved, else the error.
DWORD deletionError(const fs::path& host)
{
    // A file this process cannot read is held by no handle of the device (every handle can read its file).
    UniqueFd probe(open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
    if (probe && isDeletionRefused(probe.get())) return ERROR_SHARING_VIOLATION;
    return ERROR_SUCCESS;
}

// Copies the bytes of one open file to another from their starts.
bool copyContents(int source, int target)
{
    char buffer[65536];
    for (;;) {
        ssize_t got = read(source, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return got == 0;
        for (ssize_t done = 0; done < got;) {
            ssize_t put = write(target, buffer + done, static_cast<size_t>(got - done));
            if (put < 0 && errno == EINTR) continue;
            if (put < 0) return false;
            done += put;
        }
    }
}

// Copies a regular file with its permissions and modification time; a failed copy removes the target.
BOOL copyFile(const fs::path& source, const fs::path& target, bool failIfExists)
{
    OpenedFile from = openFile(source, { GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING });
    if (!from.fd) return failWith(from.error);
    struct stat status;
    if (fstat(from.fd.get(), &status) != 0) return failWithErrno(errno, source);
    OpenedFile to = openFile(target, { GENERIC_WRITE, 0, failIfExists ? CREATE_NEW : CREATE_ALWAYS, 0600 });
    if (!to.fd) return failWith(to.error);
    struct timespec times[2] = { status.st_atim, status.st_mtim };
    if (!copyContents(from.fd.get(), to.fd.get()) || fchmod(to.fd.get(), status.st_mode & 07777) != 0
        || futimens(to.fd.get(), times) != 0) {
        int error = errno;
        unlink(target.c_str());
        return failWithErrno(error, target);
    }
    return TRUE;
}

// Renames without replacing; a file on another mounted file system is copied and then removed.
BOOL renameNoReplace(const fs::path& source, const fs::path& target, bool sourceIsFile)
{
    if (renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return TRUE;
    if (errno == EEXIST) return failWith(ERROR_ALREADY_EXISTS);
    if (errno != EXDEV || !sourceIsFile) return failWithErrno(errno, target);
    if (!copyFile(source, target, true)) return FALSE;
    if (unlink(source.c_str()) != 0) return failWithErrno(errno, source);
    return TRUE;
}

}  // namespace

BOOL CopyFileW(LPCWSTR existingFileName, LPCWSTR newFileName, BOOL failIfExists)
{
    std::optional<fs::path> source = hostOf(existingFileName);
    if (!source) return FALSE;
    std::optional<fs::path> target = hostOf(newFileName);
    if (!target) return FALSE;
    return copyFile(*source, *target, failIfExists);
}

BOOL MoveFileW(LPCWSTR existingFileName, LPCWSTR newFileName)
{
    std::optional<fs::path> source = hostOf(existingFileName);
    if (!source) return FALSE;
    std::optional<fs::path> target = hostOf(newFileName);
    if (!target) return FALSE;
    struct stat status;
    if (lstat(source->c_str(), &status) != 0) return failWithErrno(errno, *source);
    // A name that differs only in case finds the source itself: that is a rename to the new spelling.
    if (*target == *source) {
        std::wstring_view newName = newFileName;
        size_t separator = newName.find_last_of(L"\\/");
        target
            = source->parent_path() / toUtf8(newName.substr(separator == std::wstring_view::npos ? 0 : separator + 1));
        if (*target == *source) return TRUE;
    }
    ShareGuard guard;
    if (S_ISREG(status.st_mode)) {
        DWORD error = deletionError(*source);
        if (error != ERROR_SUCCESS) return failWith(error);
    }
    return renameNoReplace(*source, *target, S_ISREG(status.st_mode));
}

BOOL DeleteFileW(LPCWSTR fileName)
{
    std::optional<fs::path> host = hostOf(fileName);
    if (!host) return FALSE;
    struct stat status;
    if (lstat(host->c_str(), &status) != 0) return failWithErrno(errno, *host);
    if (S_ISDIR(status.st_mode)) return failWith(ERROR_ACCESS_DENIED);
    if (S_ISREG(status.st_mode) && (status.st_mode & 0222) == 0) return failWith(ERROR_ACCESS_DENIED);
    ShareGuard guard;
    if (S_ISREG(status.st_mode)) {
        DWORD error = deletionError(*host);
        if (error != ERROR_SUCCESS) return failWith(error);
    }
    if (unlink(host->c_str()) != 0) return failWithErrno(errno, *host);
    return TRUE;
}

BOOL CreateDirectoryW(LPCWSTR pathName, LPSECURITY_ATTRIBUTES securityAttributes)
{
    std::optional<fs::path> host = hostOf(pathName);
    if (!host) return FALSE;
    if (mkdir(host->c_str(), 0777) == 0) return TRUE;
    if (errno == EEXIST) return failWith(ERROR_ALREADY_EXISTS);
    return failWithErrno(errno, *host);
}

BOOL RemoveDirectoryW(LPCWSTR pathName)
{
    std::optional<fs::path> host = hostOf(pathName);
    if (!host) return FALSE;
    if (*host == deviceRoot()) return failWith(ERROR_ACCESS_DENIED);
    struct stat status;
    if (lstat(host->c_str(), &status) != 0) return failWithErrno(errno, *host);
    // A link to a folder is removed as the link; the folder it names stays.
    if (S_ISLNK(status.st_mode)) {
        struct stat target;
        if (stat(host->c_str(), &target) != 0 || !S_ISDIR(target.st_mode)) return failWith(ERROR_DIRECTORY);
        if (unlink(host->c_str()) != 0) return failWithErrno(errno, *host);
        return TRUE;
    }
    if (!S_ISDIR(status.st_mode)) return failWith(ERROR_DIRECTORY);
    if (rmdir(host->c_str()) == 0) return TRUE;
    if (errno == ENOTEMPTY || errno == EEXIST) return failWith(ERROR_DIR_NOT_EMPTY);
    return failWithErrno(errno, *host);
}

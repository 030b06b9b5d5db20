/*
 * Opens regular files under the device's sharing rules. openFile checks the request, opens or
 * creates the name, makes sure it is a regular file, takes the share locks and only then
 * truncates, so a refused open leaves existing contents intact. The ShareGuard lives through the
 * whole sequence. Failures return an OpenedFile without a descriptor, carrying both the device's
 * error and the errno value.
 */
#include "files/FileOpening.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "files/FileErrors.h"
#include "files/ShareGuard.h"
#include "files/ShareLocks.h"
#include "platform/files.h"

namespace velmora::platform {

namespace {

OpenedFile failure(DWORD error, int systemError)
{
    OpenedFile opened;
    opened.error = error;
    opened.systemError = systemError;
    return opened;
}

OpenedFile systemFailure(int systemError, const std::filesystem::path& host)
{
    return failure(fileError(systemError, host), systemError);
}

// The dispositions run from CREATE_NEW to TRUNCATE_EXISTING without gaps, so the default 0 of an
// OpenRequest is refused. Truncating needs write access.
bool isValidRequest(const OpenRequest& request)
{
    if (request.disposition < CREATE_NEW || request.disposition > TRUNCATE_EXISTING) return false;
    if (request.access & ~(GENERIC_READ | GENERIC_WRITE)) return false;
    if (request.shareMode & ~(FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE)) return false;
    return request.disposition != TRUNCATE_EXISTING || (request.access & GENERIC_WRITE);
}

// Opens or creates the name as the disposition says, without truncating: the share check comes first.
OpenedFile openByDisposition(const std::filesystem::path& host, const OpenRequest& request)
{
    // Non-blocking so that a fifo on the device cannot hang the open; it is refused afterwards.
    int flags = ((request.access & GENERIC_WRITE) ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NOCTTY | O_NONBLOCK
        | request.extraFlags;
    bool mayCreate = request.disposition == CREATE_NEW || request.disposition == CREATE_ALWAYS
        || request.disposition == OPEN_ALWAYS;
    // A file removed between the two opens by an outside program is simply created on the next round.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // A fresh result for each round, so existed does not carry over from an attempt that found
        // a file since removed.
        OpenedFile opened;
        if (mayCreate) {
            // O_EXCL makes success mean that this call created the file; openFile relies on that
            // when it decides whether to remove it again.
            opened.fd.reset(open(host.c_str(), flags | O_CREAT | O_EXCL, request.createMode));
            if (opened.fd) return opened;
            if (errno != EEXIST || request.disposition == CREATE_NEW) return systemFailure(errno, host);
            opened.existed = true;
        }
        opened.fd.reset(open(host.c_str(), flags));
        if (opened.fd) {
            opened.existed = true;
            return opened;
        }
        if (errno != ENOENT || !mayCreate) return systemFailure(errno, host);
    }
    // A dangling link ends here too: the exclusive create reports EEXIST and the plain open ENOENT
    // in every round.
    return systemFailure(ENOENT, host);
}

// Expresses the access in the share mode's bits, as takeShareLocks gets both: reading and writing
// give FILE_SHARE_READ | FILE_SHARE_WRITE.
DWORD accessKinds(DWORD access)
{
    return ((access & GENERIC_READ) ? FILE_SHARE_READ : 0u) | ((access & GENERIC_WRITE) ? FILE_SHARE_WRITE : 0u);
}

}  // namespace

OpenedFile openFile(const std::filesystem::path& host, const OpenRequest& request)
{
    if (!isValidRequest(request)) return failure(ERROR_INVALID_PARAMETER, EINVAL);
    ShareGuard guard;
    OpenedFile opened = openByDisposition(host, request);
    if (!opened.fd) return opened;
    struct stat status;
    if (fstat(opened.fd.get(), &status) != 0) return systemFailure(errno, host);
    // A folder can be opened for reading, so it has to be turned away here.
    if (!S_ISREG(status.st_mode)) return failure(ERROR_ACCESS_DENIED, S_ISDIR(status.st_mode) ? EISDIR : EACCES);
    DWORD shareError = takeShareLocks(opened.fd.get(), accessKinds(request.access), request.shareMode);
    if (shareError != ERROR_SUCCESS) {
        // A file created by this very call must not stay behind when the open is refused; one that
        // existed before is left alone.
        if (!opened.existed) unlink(host.c_str());
        return failure(shareError, EACCES);
    }
    bool truncate
        = request.disposition == TRUNCATE_EXISTING || (request.disposition == CREATE_ALWAYS && opened.existed);
    if (truncate && ftruncate(opened.fd.get(), 0) != 0) return systemFailure(errno, host);
    // Clears just the non-blocking flag that the open needed; the others, such as O_APPEND, are
    // read back and kept.
    fcntl(opened.fd.get(), F_SETFL, fcntl(opened.fd.get(), F_GETFL) & ~O_NONBLOCK);
    return opened;
}

}  // namespace velmora::platform

/*
 * Implements the calls that work on file handles. CreateFileW opens through openFile and stores a
 * FileObject in the HandleTable; the other calls fetch it with fileFor, which checks the handle
 * and the access before the descriptor is touched. The shared pointer keeps the object, and so its
 * descriptor, alive until the call returns. The file pointer is the descriptor's own offset, so
 * reads, writes, moves and SetEndOfFile all work from the same position.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <memory>

#include "files/FileErrors.h"
#include "files/FileInformation.h"
#include "files/FileObject.h"
#include "files/FileOpening.h"
#include "platform/device.h"
#include "platform/files.h"
#include "platform/kernel.h"

using namespace velmora::platform;

namespace {

// The file object of a handle with the access the call needs; null with the last error set.
std::shared_ptr<FileObject> fileFor(HANDLE handle, DWORD access)
{
    std::shared_ptr<FileObject> file = HandleTable::lookupAs<FileObject>(handle);
    if (!file) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // An access of 0 passes for any file object; the size, time and pointer calls use it because
    // they need neither reading nor writing.
    if (!file->grants(access)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    return file;
}

// For calls on a descriptor, where no path is at hand; the path would matter for ENOENT alone.
BOOL failErrno(int error)
{
    return failWithErrno(error, {});
}

// Moves the file pointer; the new position, or -1 with the last error set.
LONGLONG movePointer(int fd, LONGLONG distance, DWORD moveMethod)
{
    // The methods are 0, 1 and 2 and the type is unsigned, so one comparison rejects the rest.
    if (moveMethod > FILE_END) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    LONGLONG origin = 0;
    if (moveMethod == FILE_CURRENT) origin = lseek(fd, 0, SEEK_CUR);
    if (moveMethod == FILE_END) {
        struct stat status;
        // The -1 sends a failed fstat down the same path as a failed lseek, with errno still set.
        origin = fstat(fd, &status) == 0 ? status.st_size : -1;
    }
    if (origin < 0) {
        failErrno(errno);
        return -1;
    }
    LONGLONG target = 0;
    if (__builtin_add_overflow(origin, distance, &target)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    // In a file of 100 bytes, FILE_END with -150 gives -50 and is refused. The checks come before
    // the final seek, so a refused move leaves the pointer where it was.
    if (target < 0) {
        SetLastError(ERROR_NEGATIVE_SEEK);
        return -1;
    }
    // A target beyond the end is allowed; the file does not grow until something is written there
    // or SetEndOfFile is called.
    if (lseek(fd, target, SEEK_SET) < 0) {
        failErrno(errno);
        return -1;
    }
    return target;
}

}  // namespace

HANDLE CreateFileW(LPCWSTR fileName, DWORD desiredAccess, DWORD shareMode, LPSECURITY_ATTRIBUTES securityAttributes,
    DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE templateFile)
{
    if (fileName == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::optional<std::filesystem::path> host = hostPath(fileName);
    if (!host) return INVALID_HANDLE_VALUE;
    OpenRequest request;
    request.access = desiredAccess;
    request.shareMode = shareMode;
    request.disposition = creationDisposition;
    // Matters just when the file is created. A new read-only file can still be written through
    // this handle, as permissions are checked at the open.
    request.createMode = (flagsAndAttributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
    OpenedFile opened = openFile(*host, request);
    if (!opened.fd) {
        SetLastError(opened.error);
        return INVALID_HANDLE_VALUE;
    }
    // Opening with OPEN_EXISTING sets existed too, so the disposition has to be tested as well.
    bool reportExisting
        = opened.existed && (creationDisposition == CREATE_ALWAYS || creationDisposition == OPEN_ALWAYS);
    // The object keeps the access asked for, not that of the descriptor: a write-only handle has a
    // readable descriptor, and this value is what makes ReadFile refuse it.
    HANDLE handle = HandleTable::insert(std::make_shared<FileObject>(std::move(opened.fd), desiredAccess));
    // The last error carries meaning on success too: with ERROR_ALREADY_EXISTS the handle is still
    // valid.
    SetLastError(reportExisting ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

// Reads until the request is filled or the file ends. With 30 bytes left, a request for 100
// returns TRUE with 30, and the next one TRUE with 0.
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead, LPOVERLAPPED overlapped)
{
    if (bytesRead) *bytesRead = 0;
    if (overlapped) return failWith(ERROR_NOT_SUPPORTED);
    std::shared_ptr<FileObject> object = fileFor(file, GENERIC_READ);
    if (!object) return FALSE;
    if (buffer == nullptr && bytesToRead > 0) return failWith(ERROR_INVALID_PARAMETER);
    DWORD total = 0;
    while (total < bytesToRead) {
        ssize_t got = read(object->fd(), static_cast<char*>(buffer) + total, bytesToRead - total);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return failErrno(errno);
        if (got == 0) break;
        total += static_cast<DWORD>(got);
        // Updated after each chunk, so a later failure still tells how many bytes arrived and how
        // far the file pointer moved.
        if (bytesRead) *bytesRead = total;
    }
    return TRUE;
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten, LPOVERLAPPED overlapped)
{
    if (bytesWritten) *bytesWritten = 0;
    if (overlapped) return failWith(ERROR_NOT_SUPPORTED);
    std::shared_ptr<FileObject> object = fileFor(file, GENERIC_WRITE);
    if (!object) return FALSE;
    if (buffer == nullptr && bytesToWrite > 0) return failWith(ERROR_INVALID_PARAMETER);
    DWORD total = 0;
    while (total < bytesToWrite) {
        // A write may take fewer bytes than offered; the next round goes on from total.
        ssize_t put = write(object->fd(), static_cast<const char*>(buffer) + total, bytesToWrite - total);
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) return failErrno(errno);
        total += static_cast<DWORD>(put);
        if (bytesWritten) *bytesWritten = total;
    }
    return TRUE;
}

DWORD SetFilePointer(HANDLE file, LONG distanceToMove, PLONG distanceToMoveHigh, DWORD moveMethod)
{
    std::shared_ptr<FileObject> object = fileFor(file, 0);
    if (!object) return INVALID_SET_FILE_POINTER;
    LONGLONG distance = distanceToMove;
    // With a high part the low half is taken as unsigned: high -1 and low -16 join to
    // 0xFFFFFFFFFFFFFFF0, which is -16. Without one, the low part keeps its own sign.
    if (distanceToMoveHigh)
        distance = static_cast<LONGLONG>((static_cast<ULONGLONG>(static_cast<DWORD>(*distanceToMoveHigh)) << 32)
            | static_cast<DWORD>(distanceToMove));
    int fd = object->fd();
    // Taken before the move, as it is the position the undo below returns to.
    LONGLONG previous = lseek(fd, 0, SEEK_CUR);
    LONGLONG position = movePointer(fd, distance, moveMethod);
    if (position < 0) return INVALID_SET_FILE_POINTER;
    // Without a high part the caller could not tell a position above 4 GiB, so the move is undone.
    if (!distanceToMoveHigh && position > LONGLONG { std::numeric_limits<DWORD>::max() }) {
        lseek(fd, previous, SEEK_SET);
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    if (distanceToMoveHigh) *distanceToMoveHigh = static_cast<LONG>(static_cast<ULONGLONG>(position) >> 32);
    // Position 0xFFFFFFFF returns the same value as INVALID_SET_FILE_POINTER; a caller tells them
    // apart by the last error, so it must be cleared here.
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(position & 0xFFFFFFFFu);
}

BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distanceToMove, PLARGE_INTEGER newFilePointer, DWORD moveMethod)
{
    std::shared_ptr<FileObject> object = fileFor(file, 0);
    if (!object) return FALSE;
    LONGLONG position = movePointer(object->fd(), distanceToMove.QuadPart, moveMethod);
    if (position < 0) return FALSE;
    if (newFilePointer) newFilePointer->QuadPart = position;
    return TRUE;
}

BOOL SetEndOfFile(HANDLE file)
{
    std::shared_ptr<FileObject> object = fileFor(file, GENERIC_WRITE);
    if (!object) return FALSE;
    off_t position = lseek(object->fd(), 0, SEEK_CUR);
    // Cuts the file at the pointer or extends it with zeros up to there; the pointer itself does
    // not move.
    if (position < 0 || ftruncate(object->fd(), position) != 0) return failErrno(errno);
    return TRUE;
}

BOOL GetFileSizeEx(HANDLE file, PLARGE_INTEGER fileSize)
{
    if (fileSize == nullptr) return failWith(ERROR_INVALID_PARAMETER);
    std::shared_ptr<FileObject> object = fileFor(file, 0);
    if (!object) return FALSE;
    struct stat status;
    if (fstat(object->fd(), &status) != 0) return failErrno(errno);
    fileSize->QuadPart = status.st_size;
    return TRUE;
}

DWORD GetFileSize(HANDLE file, LPDWORD fileSizeHigh)
{
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file, &size)) return INVALID_FILE_SIZE;
    if (fileSizeHigh) *fileSizeHigh = static_cast<DWORD>(static_cast<ULONGLONG>(size.QuadPart) >> 32);
    // A size whose low half is 0xFFFFFFFF looks like INVALID_FILE_SIZE, and the cleared last error
    // marks it as a real size.
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(size.QuadPart & 0xFFFFFFFF);
}

BOOL FlushFileBuffers(HANDLE file)
{
    std::shared_ptr<FileObject> object = fileFor(file, GENERIC_WRITE);
    if (!object) return FALSE;
    if (fsync(object->fd()) != 0) return failErrno(errno);
    return TRUE;
}

BOOL GetFileTime(HANDLE file, LPFILETIME creationTime, LPFILETIME lastAccessTime, LPFILETIME lastWriteTime)
{
    std::shared_ptr<FileObject> object = fileFor(file, 0);
    if (!object) return FALSE;
    std::optional<FileInformation> information = describeOpenFile(object->fd());
    if (!information) return failErrno(errno);
    // Each time is optional; a null pointer skips it.
    if (creationTime) *creationTime = information->creationTime;
    if (lastAccessTime) *lastAccessTime = information->lastAccessTime;
    if (lastWriteTime) *lastWriteTime = information->lastWriteTime;
    return TRUE;
}

BOOL SetFileTime(
    HANDLE file, const FILETIME* creationTime, const FILETIME* lastAccessTime, const FILETIME* lastWriteTime)
{
    std::shared_ptr<FileObject> object = fileFor(file, GENERIC_WRITE);
    if (!object) return FALSE;
    struct timespec times[2];
    // futimens expects the access time first, then the modification time. UTIME_OMIT leaves a time
    // the caller did not pass unchanged.
    times[0] = lastAccessTime ? toTimespec(*lastAccessTime) : timespec { 0, UTIME_OMIT };
    times[1] = lastWriteTime ? toTimespec(*lastWriteTime) : timespec { 0, UTIME_OMIT };
    if (futimens(object->fd(), times) != 0) return failErrno(errno);
    return TRUE;
}

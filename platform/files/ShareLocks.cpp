/*
 * Maps share modes to shared locks on single bytes of the opened file. An open first probes for
 * conflicting bytes of other descriptors, then marks its own uses and refusals. Nothing is undone
 * after a partial failure, so those locks last until the descriptor closes.
 */
#include "files/ShareLocks.h"

#include <fcntl.h>

#include <cerrno>
#include <limits>

#include "files/FileErrors.h"
#include "platform/files.h"

namespace velmora::platform {

namespace {

constexpr DWORD s_kinds[] = { FILE_SHARE_READ, FILE_SHARE_WRITE, FILE_SHARE_DELETE };
constexpr int s_deleteIndex = 2;
// Uses sit at base + 0 to 2 and refusals at base + 8 to 10, so the two groups never overlap.
constexpr off_t s_lockBase = std::numeric_limits<off_t>::max() - 64;

off_t accessByte(int kindIndex)
{
    return s_lockBase + kindIndex;
}
off_t refusalByte(int kindIndex)
{
    return s_lockBase + 8 + kindIndex;
}

struct flock byteLock(short type, off_t byte)
{
    struct flock lock = {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = byte;
    lock.l_len = 1;
    return lock;
}

// 1 when another descriptor holds a lock on the byte, 0 when none does, -1 on failure (errno).
int isHeldElsewhere(int fd, off_t byte)
{
    // A write lock conflicts with shared locks too, so probing with one finds every holder but
    // this descriptor itself.
    struct flock lock = byteLock(F_WRLCK, byte);
    if (fcntl(fd, F_OFD_GETLK, &lock) != 0) return -1;
    return lock.l_type == F_UNLCK ? 0 : 1;
}

int holdShared(int fd, off_t byte)
{
    struct flock lock = byteLock(F_RDLCK, byte);
    return fcntl(fd, F_OFD_SETLK, &lock);
}

DWORD lockFailure(int error)
{
    return error == EINVAL ? ERROR_SUCCESS : fileError(error, {});
}

}  // namespace

// Opening for reading with FILE_SHARE_READ probes read refusal and write and delete use, then
// locks read use and write and delete refusal.
DWORD takeShareLocks(int fd, DWORD accessKinds, DWORD shareMode)
{
    for (int index = 0; index < 3; ++index) {
        DWORD kind = s_kinds[index];
        int refused = (accessKinds & kind) ? isHeldElsewhere(fd, refusalByte(index)) : 0;
        int used = (shareMode & kind) ? 0 : isHeldElsewhere(fd, accessByte(index));
        if (refused < 0 || used < 0) return lockFailure(errno);
        if (refused || used) return ERROR_SHARING_VIOLATION;
    }
    for (int index = 0; index < 3; ++index) {
        DWORD kind = s_kinds[index];
        if ((accessKinds & kind) && holdShared(fd, accessByte(index)) != 0) return lockFailure(errno);
        if (!(shareMode & kind) && holdShared(fd, refusalByte(index)) != 0) return lockFailure(errno);
    }
    return ERROR_SUCCESS;
}

bool isDeletionRefused(int fd)
{
    return isHeldElsewhere(fd, refusalByte(s_deleteIndex)) == 1;
}

}  // namespace velmora::platform

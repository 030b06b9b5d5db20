// Share modes enforced between handles of one file, in one process and across processes.
//
// Every handle holds shared open-file-description locks on bytes far beyond any real data of its file: one byte
// per access it has (read, write) and one byte per kind of sharing it refuses (read, write, delete). The kernel
// drops them when the descriptor closes or its process dies, so a dead holder never keeps a file locked.
#pragma once

#include "platform/types.h"

namespace velmora::platform {

// Under a ShareGuard: checks that an open of fd with access kinds (FILE_SHARE_READ / FILE_SHARE_WRITE bits)
// and share mode agrees with every other handle of the file, and takes its locks. 0 or the error.
// On a file system without such locks, sharing is not enforced.
DWORD takeShareLocks(int fd, DWORD accessKinds, DWORD shareMode);
// Under a ShareGuard: whether a handle of the file (fd is a fresh descriptor of it) refuses deletion.
bool isDeletionRefused(int fd);

}  // namespace velmora::platform

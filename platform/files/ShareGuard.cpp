#include "files/ShareGuard.h"

#include <fcntl.h>

#include <cerrno>
#include <mutex>

#include "platform/device.h"

namespace velmora::platform {

namespace {

// Open-file-description locks of one process conflict only between descriptors, so threads are kept apart here
// and only the outermost guard of a thread (a move that copies opens files inside its own guard) takes the lock.
std::recursive_mutex& processGuard()
{
    static std::recursive_mutex* mutex = new std::recursive_mutex;
    return *mutex;
}

thread_local int t_depth = 0;

UniqueFd lockDeviceGuard()
{
    std::optional<std::filesystem::path> run = runtimeFolder();
    // Without a writable runtime folder only this process is kept in step.
    if (!run) return UniqueFd();
    UniqueFd file(open((*run / "share.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666));
    if (!file) return file;
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 1;
    while (fcntl(file.get(), F_OFD_SETLKW, &lock) != 0) {
        if (errno != EINTR) return UniqueFd();
    }
    return file;
}

}  // namespace

ShareGuard::ShareGuard()
{
    processGuard().lock();
    if (t_depth++ == 0) m_lockFile = lockDeviceGuard();
}

ShareGuard::~ShareGuard()
{
    m_lockFile.reset();
    --t_depth;
    processGuard().unlock();
}

}  // namespace velmora::platform

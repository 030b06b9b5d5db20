#include "files/ShareGuard.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

#include "files/UniqueFd.h"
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

// The lock file stays open for the process's later guards: opening it for every open would cost a look-up of the
// device and its runtime folder, an open and a close. It is opened again for another device root, in a forked
// child (which would share the parent's lock) and when the file was removed with its device.
struct GuardFile {
    std::filesystem::path root;
    pid_t owner = 0;
    UniqueFd file;
};

GuardFile& guardFile()
{
    static GuardFile* file = new GuardFile;
    return *file;
}

bool isCurrent(const GuardFile& guard, const std::filesystem::path& root)
{
    struct stat status;
    return guard.file && guard.owner == getpid() && guard.root == root && fstat(guard.file.get(), &status) == 0
        && status.st_nlink > 0;
}

// The descriptor of the device's lock file, locked; -1 without a device or a writable runtime folder.
int lockDeviceGuard()
{
    std::optional<std::filesystem::path> root = deviceRoot();
    if (!root) return -1;
    GuardFile& guard = guardFile();
    if (!isCurrent(guard, *root)) {
        guard.file.reset();
        std::optional<std::filesystem::path> run = runtimeFolder();
        // Without a writable runtime folder only this process is kept in step.
        if (!run) return -1;
        guard.file = UniqueFd(open((*run / "share.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666));
        if (!guard.file) return -1;
        guard.root = *root;
        guard.owner = getpid();
    }
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 1;
    while (fcntl(guard.file.get(), F_OFD_SETLKW, &lock) != 0) {
        if (errno != EINTR) return -1;
    }
    return guard.file.get();
}

void unlockDeviceGuard(int file)
{
    struct flock lock = {};
    lock.l_type = F_UNLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 1;
    fcntl(file, F_OFD_SETLK, &lock);
}

}  // namespace

ShareGuard::ShareGuard()
{
    processGuard().lock();
    if (t_depth++ == 0) m_lockedFile = lockDeviceGuard();
}

ShareGuard::~ShareGuard()
{
    if (m_lockedFile >= 0) unlockDeviceGuard(m_lockedFile);
    --t_depth;
    processGuard().unlock();
}

}  // namespace velmora::platform

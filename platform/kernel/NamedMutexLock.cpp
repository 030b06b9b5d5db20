#include "kernel/NamedMutexLock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <system_error>

#include "kernel/SystemError.h"
#include "platform/device.h"
#include "platform/kernel.h"
#include "platform/utf.h"

namespace velmora::platform {

namespace {

namespace fs = std::filesystem;

// Far below the 255 bytes a file name may have, with room for the extension.
constexpr size_t kMaximumEncodedLength = 240;

// Letters, digits, '-' and '_' stay; every other byte of the UTF-8 name becomes %XX. Distinct names stay distinct
// and none can name a folder, "." or "..".
std::string encodeName(const std::wstring& name)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string encoded;
    for (unsigned char byte : toUtf8(name)) {
        bool plain = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9')
            || byte == '-' || byte == '_';
        if (plain) {
            encoded += static_cast<char>(byte);
            continue;
        }
        encoded += '%';
        encoded += digits[byte >> 4];
        encoded += digits[byte & 0x0F];
    }
    return encoded;
}

int flockRetrying(int descriptor, int operation)
{
    int result;
    do {
        result = flock(descriptor, operation);
    } while (result != 0 && errno == EINTR);
    return result;
}

FileDescriptor openLockFile(const fs::path& path)
{
    return FileDescriptor(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
}

// Holds the guard of all named mutexes of the device for one check-and-take.
class Guard {
public:
    explicit Guard(const fs::path& path) : m_descriptor(openLockFile(path))
    {
        if (m_descriptor.valid() && flockRetrying(m_descriptor.get(), LOCK_EX) != 0) m_descriptor.reset();
    }
    bool held() const { return m_descriptor.valid(); }

private:
    // Closing the descriptor drops the lock.
    FileDescriptor m_descriptor;
};

}  // namespace

std::unique_ptr<NamedMutexLock> NamedMutexLock::acquire(const std::wstring& name, bool& existed)
{
    std::optional<fs::path> runtime = runtimeFolder();
    if (!runtime) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return nullptr;
    }
    std::string encoded = encodeName(name);
    if (encoded.size() > kMaximumEncodedLength) {
        SetLastError(ERROR_INVALID_NAME);
        return nullptr;
    }
    fs::path folder = *runtime / "mutexes";
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) {
        setLastErrorFromErrno(error.value());
        return nullptr;
    }
    fs::path guardPath = folder / ".guard";
    Guard guard(guardPath);
    if (!guard.held()) {
        setLastErrorFromErrno(errno);
        return nullptr;
    }
    fs::path path = folder / (encoded + ".lock");
    FileDescriptor lock = openLockFile(path);
    if (!lock.valid()) {
        setLastErrorFromErrno(errno);
        return nullptr;
    }
    // Only an exclusive lock tells that nobody else holds the name; it becomes the shared hold at once.
    existed = flock(lock.get(), LOCK_EX | LOCK_NB) != 0;
    if (flockRetrying(lock.get(), LOCK_SH | LOCK_NB) != 0) {
        setLastErrorFromErrno(errno);
        return nullptr;
    }
    return std::unique_ptr<NamedMutexLock>(new NamedMutexLock(std::move(lock), std::move(path), std::move(guardPath)));
}

NamedMutexLock::NamedMutexLock(FileDescriptor lock, std::filesystem::path path, std::filesystem::path guardPath)
    : m_lock(std::move(lock)), m_path(std::move(path)), m_guardPath(std::move(guardPath))
{
}

NamedMutexLock::~NamedMutexLock()
{
    Guard guard(m_guardPath);
    // Without the guard the file stays: a left-over lock file that nobody holds means nothing.
    if (guard.held() && flock(m_lock.get(), LOCK_EX | LOCK_NB) == 0) unlink(m_path.c_str());
    m_lock.reset();
}

}  // namespace velmora::platform

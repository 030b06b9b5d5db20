/*
 * Keeps count of a queue's users through file locks instead of a stored number, so a process that
 * dies gives up its share without any cleanup of its own. Both public ways in end in lock(), which
 * takes the guard file exclusively and hands its descriptor to the object. hold() and release()
 * rely on that guard: it keeps the test for other holders and the removal that follows together as
 * one step.
 */
#include "power/QueueFolder.h"

#include "kernel/SystemError.h"
#include "platform/device.h"
#include "platform/kernel.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <mqueue.h>
#include <sys/file.h>
#include <system_error>
#include <vector>

namespace velmora::platform {

namespace {

namespace fs = std::filesystem;

// The leading dot makes removeAbandoned skip this file; otherwise it would be treated as a queue's
// record.
constexpr char kGuardFile[] = ".guard";

// A signal can interrupt a blocking flock, which would look like a failed lock. A refusal under
// LOCK_NB has another errno and is returned at once.
int flockRetrying(int descriptor, int operation)
{
    int result;
    do {
        result = flock(descriptor, operation);
    } while (result != 0 && errno == EINTR);
    return result;
}

// A flock belongs to the open file, not the process, so without O_CLOEXEC a program started by
// exec would inherit it and keep the queue held.
FileDescriptor openRecord(const fs::path& path, int extraFlags)
{
    return FileDescriptor(open(path.c_str(), O_RDWR | O_CLOEXEC | extraFlags, 0600));
}

// Removes a queue and then its record, so a queue that exists always has its record.
void removeQueue(const fs::path& record)
{
    mq_unlink(("/" + record.filename().string()).c_str());
    std::error_code ignored;
    fs::remove(record, ignored);
}

} // namespace

std::string hashText(const std::string& text)
{
    std::uint64_t hash = 0xcbf29ce484222325ull;
    // Bytes are taken as unsigned, since a negative char would spread its sign over the upper hash
    // bits. The product wraps at 64 bits, as FNV requires.
    for (unsigned char byte : text) {
        hash ^= byte;
        hash *= 0x100000001b3ull;
    }
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(hash));
    return digits;
}

QueueFolder::QueueFolder(fs::path path, std::string prefix, FileDescriptor guard)
    : m_path(std::move(path))
    , m_prefix(std::move(prefix))
    , m_guard(std::move(guard))
{
}

std::optional<QueueFolder> QueueFolder::lockCurrentDevice()
{
    std::optional<fs::path> runtime = runtimeFolder();
    if (!runtime) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return std::nullopt;
    }
    fs::path folder = *runtime / "queues";
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) {
        setLastErrorFromErrno(error.value());
        return std::nullopt;
    }
    return lock(folder);
}

// Creates no directory, so closing a queue late does not bring back the folder of a removed
// device.
std::optional<QueueFolder> QueueFolder::lockExisting(const fs::path& folder)
{
    std::error_code error;
    if (!fs::is_directory(folder, error)) return std::nullopt;
    return lock(folder);
}

std::optional<QueueFolder> QueueFolder::lock(const fs::path& folder)
{
    std::error_code error;
    FileDescriptor guard = openRecord(folder / kGuardFile, O_CREAT);
    if (!guard.valid() || flockRetrying(guard.get(), LOCK_EX) != 0) {
        setLastErrorFromErrno(errno);
        return std::nullopt;
    }
    // The device is the folder above the runtime folder's parent: "<root>/.device/run/queues". Its real path names
    // it, so every spelling of one device gives the same queues.
    fs::path root = fs::weakly_canonical(folder.parent_path().parent_path().parent_path(), error);
    std::string prefix = "/velmora-" + hashText(root.string()) + "-";
    return QueueFolder(folder, std::move(prefix), std::move(guard));
}

void QueueFolder::removeAbandoned()
{
    // Paths are collected first, so the directory does not change while it is being read. The
    // probing lock ends with each pass, but the guard still keeps new holders out.
    std::vector<fs::path> abandoned;
    std::error_code error;
    for (fs::directory_iterator entry(m_path, error), end; !error && entry != end; entry.increment(error)) {
        if (entry->path().filename().string().starts_with('.')) continue;
        FileDescriptor record = openRecord(entry->path(), 0);
        if (record.valid() && flockRetrying(record.get(), LOCK_EX | LOCK_NB) == 0) abandoned.push_back(entry->path());
    }
    for (const fs::path& record : abandoned)
        removeQueue(record);
}

FileDescriptor QueueFolder::hold(const std::string& systemName, bool& existed)
{
    removeAbandoned();
    fs::path path = m_path / systemName.substr(1);
    // O_EXCL tells a new record from an existing one. As abandoned records were just removed, one
    // that still exists has a live holder.
    FileDescriptor record = openRecord(path, O_CREAT | O_EXCL);
    existed = !record.valid() && errno == EEXIST;
    if (existed) record = openRecord(path, 0);
    if (record.valid() && flockRetrying(record.get(), LOCK_SH) != 0) record.reset();
    return record;
}

void QueueFolder::release(FileDescriptor hold, const std::string& systemName)
{
    // Under the guard nobody takes a hold meanwhile, so an exclusive lock means this was the last one.
    if (hold.valid() && flockRetrying(hold.get(), LOCK_EX | LOCK_NB) == 0) removeQueue(m_path / systemName.substr(1));
}

} // namespace velmora::platform

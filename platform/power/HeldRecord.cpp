/*
 * Keeps each claim as a file whose flock lasts as long as its open descriptor. create writes and
 * locks the file under a hidden name, then renames it to the name that readers look at.
 * liveContents tests each visible file with an exclusive lock: a refusal means a holder is alive
 * and the content counts, a success means nobody holds it and the file goes. No memory is shared
 * between processes; the folder and the locks carry everything.
 */
#include "power/HeldRecord.h"

#include "kernel/SystemError.h"
#include "power/FileBytes.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <system_error>
#include <unistd.h>

namespace velmora::platform {

namespace {

namespace fs = std::filesystem;

// Records start as hidden files and are renamed into place once held; readers skip hidden names.
constexpr char kNewRecordPrefix[] = ".new-";
// A record is one line; a longer file is damaged and only its start is read.
constexpr size_t kLargestRecord = 1024;

// The process id keeps processes apart and the counter keeps records of one process apart:
// "412-1", then "412-2".
std::string uniqueName()
{
    static std::atomic<unsigned long> s_counter { 0 };
    return std::to_string(getpid()) + "-" + std::to_string(++s_counter);
}

} // namespace

HeldRecord::HeldRecord(fs::path path, FileDescriptor file)
    : m_path(std::move(path))
    , m_file(std::move(file))
{
}

HeldRecord::~HeldRecord()
{
    std::error_code ignored;
    // The members are destroyed after this body, so the file is gone before m_file gives up the
    // lock.
    fs::remove(m_path, ignored);
}

std::unique_ptr<HeldRecord> HeldRecord::create(const fs::path& folder, const std::string& content)
{
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) {
        setLastErrorFromErrno(error.value());
        return nullptr;
    }
    std::string name = uniqueName();
    fs::path fresh = folder / (kNewRecordPrefix + name);
    FileDescriptor file(open(fresh.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (!file.valid()) {
        setLastErrorFromErrno(errno);
        return nullptr;
    }
    fs::path path = folder / name;
    // The lock must come before the rename: a reader that met the visible name unlocked would take
    // the record for a dead one and delete it. The chain stops at the first failure, so errno
    // belongs to that step.
    if (flock(file.get(), LOCK_SH) != 0 || !writeAllBytes(file.get(), content)
        || rename(fresh.c_str(), path.c_str()) != 0) {
        setLastErrorFromErrno(errno);
        fs::remove(fresh, error);
        return nullptr;
    }
    return std::unique_ptr<HeldRecord>(new HeldRecord(std::move(path), std::move(file)));
}

std::vector<std::string> HeldRecord::liveContents(const fs::path& folder)
{
    // The paths are collected first, so that the removals below do not disturb a running directory
    // iteration.
    std::vector<fs::path> paths;
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        if (entry->path().filename().string().starts_with('.')) continue;
        paths.push_back(entry->path());
    }
    // Names are ordered as text, so "412-10" comes before "412-2".
    std::sort(paths.begin(), paths.end());
    std::vector<std::string> contents;
    for (const fs::path& path : paths) {
        FileDescriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
        if (!file.valid()) continue;
        // LOCK_NB makes this a test instead of a wait: the holder's shared lock refuses it at
        // once.
        if (flock(file.get(), LOCK_EX | LOCK_NB) == 0) {
            fs::remove(path, error);
            continue;
        }
        contents.push_back(readBytesUpTo(file.get(), kLargestRecord));
    }
    return contents;
}

std::string claimOwnerFields()
{
    std::string program = program_invocation_short_name;
    // The fields are separated by tabs and the record ends with its line.
    std::replace_if(
        program.begin(), program.end(), [](unsigned char character) { return character < 0x20; }, '?');
    return std::to_string(getpid()) + "\t" + program;
}

} // namespace velmora::platform

/*
 * Gathers attributes, times and size through statx and converts between Linux times and FILETIME.
 * describeEntry works on a path, resolves links and derives the hidden attribute from the name;
 * describeOpenFile works on a descriptor and has no name to judge by. Both build their result in
 * fromStatus.
 */
#include "files/FileInformation.h"

#include <fcntl.h>

#include "platform/files.h"

namespace velmora::platform {

namespace {

// Seconds from 1601-01-01 to 1970-01-01, and FILETIME units per second.
constexpr LONGLONG s_epochDifference = 11644473600LL;
constexpr LONGLONG s_unitsPerSecond = 10000000LL;
// The birth time is a request that a file system may not meet, so fromStatus checks the returned
// mask and otherwise uses the modification time.
constexpr unsigned s_wanted = STATX_BASIC_STATS | STATX_BTIME;

std::optional<struct statx> statEntry(const std::filesystem::path& path, int flags)
{
    struct statx status;
    if (statx(AT_FDCWD, path.c_str(), flags, s_wanted, &status) != 0) return std::nullopt;
    return status;
}

// The attributes may come out as 0 here; describeEntry adds what depends on the name and turns a
// remaining 0 into FILE_ATTRIBUTE_NORMAL.
FileInformation fromStatus(const struct statx& status)
{
    FileInformation information;
    information.lastAccessTime = toFileTime(status.stx_atime);
    information.lastWriteTime = toFileTime(status.stx_mtime);
    information.creationTime
        = (status.stx_mask & STATX_BTIME) ? toFileTime(status.stx_btime) : information.lastWriteTime;
    bool folder = S_ISDIR(status.stx_mode);
    information.size = folder ? 0 : status.stx_size;
    if (folder) information.attributes |= FILE_ATTRIBUTE_DIRECTORY;
    // A folder without write permission is still a folder one can write into on the device.
    if (!folder && (status.stx_mode & 0222) == 0) information.attributes |= FILE_ATTRIBUTE_READONLY;
    return information;
}

}  // namespace

std::optional<FileInformation> describeEntry(const std::filesystem::path& path, LinkedFolders linkedFolders)
{
    // The entry itself is examined first, as following the link at once would hide that it is one.
    std::optional<struct statx> entry = statEntry(path, AT_SYMLINK_NOFOLLOW);
    if (!entry) return std::nullopt;
    FileInformation information = fromStatus(*entry);
    if (S_ISLNK(entry->stx_mode)) {
        std::optional<struct statx> target = statEntry(path, 0);
        bool linkedFolder = target && S_ISDIR(target->stx_mode);
        // A dangling link, or a folder link that must not be followed, is reported as the link alone.
        if (target && !(linkedFolder && linkedFolders == LinkedFolders::AsLinks))
            information = fromStatus(*target);
        else
            information = FileInformation { 0, information.creationTime, information.lastAccessTime,
                information.lastWriteTime, 0 };
        // Set for every link, so a link to a file shows the target's size and times together with
        // this bit.
        information.attributes |= FILE_ATTRIBUTE_REPARSE_POINT;
    }
    // The name is that of the link, not of its target. This must come before the test for 0,
    // because FILE_ATTRIBUTE_NORMAL stands alone.
    if (path.filename().native().starts_with('.')) information.attributes |= FILE_ATTRIBUTE_HIDDEN;
    if (information.attributes == 0) information.attributes = FILE_ATTRIBUTE_NORMAL;
    return information;
}

std::optional<FileInformation> describeOpenFile(int fd)
{
    struct statx status;
    // With AT_EMPTY_PATH and an empty path, statx describes the descriptor itself.
    if (statx(fd, "", AT_EMPTY_PATH, s_wanted, &status) != 0) return std::nullopt;
    return fromStatus(status);
}

FILETIME toFileTime(const struct statx_timestamp& time)
{
    // One second and 500 ns after the 1970 epoch gives 11644473601 * 10000000 + 5 =
    // 116444736010000005. Times before 1601 become 0.
    LONGLONG units = (time.tv_sec + s_epochDifference) * s_unitsPerSecond + time.tv_nsec / 100;
    if (units < 0) units = 0;
    auto value = static_cast<ULONGLONG>(units);
    return FILETIME { static_cast<DWORD>(value & 0xFFFFFFFFu), static_cast<DWORD>(value >> 32) };
}

struct timespec toTimespec(const FILETIME& time)
{
    ULONGLONG value = (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    struct timespec result;
    // The quotient is made signed before the subtraction, so times before 1970 come out negative:
    // a value of 0 gives -11644473600 seconds.
    result.tv_sec = static_cast<time_t>(value / s_unitsPerSecond) - s_epochDifference;
    result.tv_nsec = static_cast<long>(value % s_unitsPerSecond) * 100;
    return result;
}

}  // namespace velmora::platform

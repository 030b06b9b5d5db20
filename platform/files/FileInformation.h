// What the device reports about a file or folder: attributes, times, size.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <optional>

#include "platform/types.h"

namespace velmora::platform {

struct FileInformation {
    DWORD attributes = 0;
    FILETIME creationTime = {};
    FILETIME lastAccessTime = {};
    FILETIME lastWriteTime = {};
    ULONGLONG size = 0;
};

enum class LinkedFolders {
    AsFolders,  // a link to a folder is that folder (a path names it)
    AsLinks,  // a link to a folder is only a link (a search reports it, so walks do not follow it)
};

// Of the entry at path; hidden comes from its name. None with errno set when it cannot be read.
std::optional<FileInformation> describeEntry(const std::filesystem::path& path, LinkedFolders linkedFolders);
// Of an open file: times and size.
std::optional<FileInformation> describeOpenFile(int fd);

FILETIME toFileTime(const struct statx_timestamp& time);
struct timespec toTimespec(const FILETIME& time);

}  // namespace velmora::platform

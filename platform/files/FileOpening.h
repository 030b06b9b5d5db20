// The one way files are opened: by CreateFileW, the C run-time streams and the copy.
#pragma once

#include <sys/types.h>

#include <filesystem>

#include "files/UniqueFd.h"
#include "platform/types.h"

namespace velmora::platform {

struct OpenRequest {
    DWORD access = 0;  // GENERIC_READ / GENERIC_WRITE
    DWORD shareMode = 0;  // FILE_SHARE_*
    DWORD disposition = 0;  // CREATE_NEW ... TRUNCATE_EXISTING
    mode_t createMode = 0666;
    int extraFlags = 0;  // O_APPEND
};

struct OpenedFile {
    UniqueFd fd;
    bool existed = false;
    DWORD error = 0;  // 0 when fd is open
    int systemError = 0;  // the errno behind error, for the C run-time
};

// Opens a regular file (never a folder or a device) with its share locks; the descriptor is readable in any case
// (the locks need it) and not inherited.
OpenedFile openFile(const std::filesystem::path& host, const OpenRequest& request);

}  // namespace velmora::platform

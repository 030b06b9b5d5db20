// Linux errors of file calls turned into the device's error numbers, in one place.
#pragma once

#include <filesystem>

#include "platform/types.h"

namespace velmora::platform {

// The error for a call on path that failed with errno value error. A missing name is ERROR_FILE_NOT_FOUND when
// its folder exists, else ERROR_PATH_NOT_FOUND.
DWORD fileError(int error, const std::filesystem::path& path);
// Sets the last error and returns FALSE, for the BOOL calls.
BOOL failWith(DWORD error);
BOOL failWithErrno(int error, const std::filesystem::path& path);

}  // namespace velmora::platform

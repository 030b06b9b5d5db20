// Linux errno values turned into the device's error codes, in one place for the kernel calls.
#pragma once

#include "platform/types.h"

namespace velmora::platform {

DWORD win32ErrorFromErrno(int error);
// Sets the last error from an errno value.
void setLastErrorFromErrno(int error);

}  // namespace velmora::platform

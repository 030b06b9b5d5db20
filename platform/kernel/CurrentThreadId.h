// The Linux thread id of the calling thread, cached: it is the thread id the device reports.
#pragma once

#include "platform/types.h"

namespace velmora::platform {

// Never allocates: critical sections and the heaps use it from inside the allocator.
DWORD currentThreadId();

}  // namespace velmora::platform

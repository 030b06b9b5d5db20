/*
 * Asks the kernel for the id once per thread, at the first call.
 */
#include "kernel/CurrentThreadId.h"

#include <unistd.h>

namespace velmora::platform {

DWORD currentThreadId()
{
    thread_local DWORD t_threadId = static_cast<DWORD>(gettid());
    return t_threadId;
}

}  // namespace velmora::platform

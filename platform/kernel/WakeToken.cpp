/*
 * Raises and clears a thread's wake flag under the kernel lock; raising it completes matching
 * waits in the same locked step.
 */
#include "kernel/WakeToken.h"

#include "kernel/ThreadObject.h"
#include "kernel/WaitCore.h"

namespace velmora::platform {

std::shared_ptr<WakeToken> WakeToken::forCurrentThread()
{
    return ThreadObject::current()->wakeToken();
}

void WakeToken::signal()
{
    std::lock_guard guard(WaitCore::lock());
    m_signalled = true;
    WaitCore::signalled(*this);
}

void WakeToken::clear()
{
    std::lock_guard guard(WaitCore::lock());
    m_signalled = false;
}

}  // namespace velmora::platform

/*
 * Raises a semaphore's count under the kernel lock and reports the change to WaitCore.
 */
#include "kernel/SemaphoreObject.h"

#include "kernel/WaitCore.h"

namespace velmora::platform {

bool SemaphoreObject::release(LONG releaseCount, LONG& previousCount)
{
    std::lock_guard guard(WaitCore::lock());
    previousCount = m_count;
    // Subtracting avoids the overflow that m_count + releaseCount could cause; at 3 of 5,
    // releasing 3 fails because 3 > 2.
    if (releaseCount > m_maximumCount - m_count) return false;
    m_count += releaseCount;
    WaitCore::signalled(*this);
    return true;
}

}  // namespace velmora::platform

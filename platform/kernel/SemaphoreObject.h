// A counting semaphore with a maximum count.
#pragma once

#include "kernel/WaitableObject.h"
#include "platform/types.h"

namespace velmora::platform {

class SemaphoreObject : public WaitableObject {
public:
    SemaphoreObject(LONG initialCount, LONG maximumCount) : m_count(initialCount), m_maximumCount(maximumCount) { }

    // Adds releaseCount; false, with nothing added, when that would pass the maximum. Takes the kernel lock.
    bool release(LONG releaseCount, LONG& previousCount);

    bool isSignalledFor(const ThreadObject& waiter) const override { return m_count > 0; }
    bool acquireFor(ThreadObject& waiter) override
    {
        --m_count;
        return false;
    }

private:
    LONG m_count;
    const LONG m_maximumCount;
};

}  // namespace velmora::platform

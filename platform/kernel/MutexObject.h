// A mutex: owned by one thread at a time, recursively; abandoned when its owner ends while holding it.
// Ownership is a matter of this process. A named mutex also holds its name's lock file (NamedMutexLock), through
// which other processes of the device see that it exists; the system uses named mutexes only for that.
#pragma once

#include <memory>

#include "kernel/NamedMutexLock.h"
#include "kernel/WaitableObject.h"

namespace velmora::platform {

class MutexObject : public WaitableObject {
public:
    explicit MutexObject(std::unique_ptr<NamedMutexLock> existence = nullptr);
    ~MutexObject() override;

    // Takes the lock itself.
    void takeOwnership(ThreadObject& owner);
    // False when the caller does not own the mutex. Takes the lock itself.
    bool release(ThreadObject& caller);
    // The owner ended holding it. Kernel lock held.
    void abandon();

    bool isSignalledFor(const ThreadObject& waiter) const override;
    bool acquireFor(ThreadObject& waiter) override;

private:
    std::unique_ptr<NamedMutexLock> m_existence;
    // Guarded by the kernel lock.
    ThreadObject* m_owner = nullptr;
    LONG m_recursionCount = 0;
    bool m_abandoned = false;
};

}  // namespace velmora::platform

/*
 * Tracks one owner and its recursion count under the kernel lock and keeps the owning thread's
 * list in step: acquireFor() adds the mutex on first ownership, the final release() or the
 * destructor takes it out.
 */
#include "kernel/MutexObject.h"

#include "kernel/ThreadObject.h"
#include "kernel/WaitCore.h"

namespace velmora::platform {

MutexObject::MutexObject(std::unique_ptr<NamedMutexLock> existence) : m_existence(std::move(existence)) { }

MutexObject::~MutexObject()
{
    std::lock_guard guard(WaitCore::lock());
    if (m_owner) m_owner->removeOwnedMutex(this);
}

void MutexObject::takeOwnership(ThreadObject& owner)
{
    std::lock_guard guard(WaitCore::lock());
    // acquireFor() does not check for another owner, so the mutex must be free or already this
    // thread's.
    acquireFor(owner);
}

bool MutexObject::release(ThreadObject& caller)
{
    std::lock_guard guard(WaitCore::lock());
    if (m_owner != &caller) return false;
    // Taken three times, the count goes 3, 2, 1 and only the third release frees the mutex.
    if (--m_recursionCount > 0) return true;
    m_owner = nullptr;
    caller.removeOwnedMutex(this);
    WaitCore::signalled(*this);
    return true;
}

void MutexObject::abandon()
{
    m_owner = nullptr;
    m_recursionCount = 0;
    m_abandoned = true;
    WaitCore::signalled(*this);
}

bool MutexObject::isSignalledFor(const ThreadObject& waiter) const
{
    return m_owner == nullptr || m_owner == &waiter;
}

bool MutexObject::acquireFor(ThreadObject& waiter)
{
    if (m_owner == &waiter) {
        ++m_recursionCount;
        return false;
    }
    m_owner = &waiter;
    m_recursionCount = 1;
    waiter.addOwnedMutex(this);
    // The next owner hears once that the previous one ended without releasing it.
    bool wasAbandoned = m_abandoned;
    m_abandoned = false;
    return wasAbandoned;
}

}  // namespace velmora::platform

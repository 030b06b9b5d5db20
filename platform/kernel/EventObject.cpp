/*
 * Changes a flag under the kernel lock and lets WaitCore satisfy waits while it is set;
 * acquireFor() clears it again for an auto-reset event.
 */
#include "kernel/EventObject.h"

#include "kernel/WaitCore.h"

namespace velmora::platform {

void EventObject::set()
{
    std::lock_guard guard(WaitCore::lock());
    m_signalled = true;
    WaitCore::signalled(*this);
}

void EventObject::reset()
{
    std::lock_guard guard(WaitCore::lock());
    m_signalled = false;
}

void EventObject::pulse()
{
    std::lock_guard guard(WaitCore::lock());
    m_signalled = true;
    WaitCore::signalled(*this);
    // Cleared before the lock is dropped, so later waits never see the pulse.
    m_signalled = false;
}

bool EventObject::acquireFor(ThreadObject& waiter)
{
    if (!m_manualReset) m_signalled = false;
    return false;
}

}  // namespace velmora::platform

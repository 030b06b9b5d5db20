// An event: manual-reset (stays set until reset) or auto-reset (one satisfied wait resets it).
#pragma once

#include "kernel/WaitableObject.h"

namespace velmora::platform {

class EventObject : public WaitableObject {
public:
    EventObject(bool manualReset, bool initialState) : m_manualReset(manualReset), m_signalled(initialState) { }

    // Each takes the kernel lock.
    void set();
    void reset();
    // Satisfies the waits under way (all of them, or one for an auto-reset event) and leaves the event reset.
    void pulse();

    bool isSignalledFor(const ThreadObject& waiter) const override { return m_signalled; }
    bool acquireFor(ThreadObject& waiter) override;

private:
    const bool m_manualReset;
    bool m_signalled;
};

}  // namespace velmora::platform

// A per-thread flag that another thread sets to end a wait of that thread which includes it: the message queue
// of a thread signals it on every post, and MsgWaitForMultipleObjectsEx waits on it beside the handles.
#pragma once

#include <memory>

#include "kernel/WaitableObject.h"

namespace velmora::platform {

class WakeToken : public WaitableObject {
public:
    // The calling thread's token. Keep it (a shared pointer) to signal that thread later.
    static std::shared_ptr<WakeToken> forCurrentThread();

    // Sets the flag and completes a wait that includes it. Takes the kernel lock.
    void signal();
    // Forgets a signal that no wait consumed (the queue was read another way).
    void clear();

    bool isSignalledFor(const ThreadObject& waiter) const override { return m_signalled; }
    // A wait that ends because of the token consumes it.
    bool acquireFor(ThreadObject& waiter) override
    {
        m_signalled = false;
        return false;
    }

private:
    bool m_signalled = false;
};

}  // namespace velmora::platform

// An object a thread can wait on: events, semaphores, mutexes, threads, processes, and objects of other areas
// (a thread's message queue, a notification queue) that derive from it.
#pragma once

#include <vector>

#include "kernel/HandleTable.h"

namespace velmora::platform {

class ThreadObject;
struct WaitBlock;

// The state of every waitable object is guarded by the one kernel lock, WaitCore::lock(). A change that may satisfy
// a waiter (set, release, end) is followed, with that lock still held, by WaitCore::signalled(*this).
class WaitableObject : public KernelObject {
public:
    // Whether a wait by this thread would be satisfied now. Kernel lock held.
    virtual bool isSignalledFor(const ThreadObject& waiter) const = 0;
    // Takes what a satisfied wait takes: an auto-reset event resets, a semaphore counts down, a mutex becomes
    // owned. True when the object was an abandoned mutex. Kernel lock held.
    virtual bool acquireFor(ThreadObject& waiter) { return false; }

private:
    friend class WaitCore;
    // The waits registered on this object, oldest first.
    std::vector<WaitBlock*> m_waiters;
};

}  // namespace velmora::platform

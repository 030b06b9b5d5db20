// The wait core: one kernel lock over the state of all waitable objects, and per-wait blocks that a signalling
// thread completes on the waiter's behalf (oldest first), so a pulse or a single semaphore count reaches exactly
// the waits it should and no woken thread finds its object taken again.
//
// A wait that must also end when something is posted to the thread's message queue (MsgWaitForMultipleObjectsEx)
// is waitForHandles with one more object: the thread's WakeToken (WakeToken::forCurrentThread()), which the queue
// signals on every post, or a queue object of its own deriving from WaitableObject. Its index in the result is the
// handle count; with waitAll it must be signalled together with all the handles.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "kernel/WaitableObject.h"
#include "platform/types.h"

namespace velmora::platform {

class WaitCore {
public:
    // The one lock over the state of every waitable object. Never held while a kernel object is destroyed.
    static std::mutex& lock();

    // Waits until one object (or, with waitAll, every object at once) is signalled for the calling thread, for at
    // most milliseconds (INFINITE: without limit). WAIT_OBJECT_0 + i, WAIT_ABANDONED_0 + i or WAIT_TIMEOUT.
    // The objects must be distinct when waitAll is set. Takes the kernel lock itself.
    static DWORD wait(std::span<WaitableObject* const> objects, bool waitAll, DWORD milliseconds);

    // WaitForMultipleObjects: checks the request (WAIT_FAILED with the last error for a bad handle, no or too many
    // objects, one object twice with waitAll) and waits. extra, when given, is waited on after the handles.
    static DWORD waitForHandles(DWORD count, const HANDLE* handles, bool waitAll, DWORD milliseconds,
                                WaitableObject* extra = nullptr);

    // Completes the waits that object now satisfies, oldest first. Kernel lock held.
    static void signalled(WaitableObject& object);

    // The waitable objects of handles (pseudo handles included); none, with ERROR_INVALID_HANDLE, when one is not.
    static std::optional<std::vector<std::shared_ptr<WaitableObject>>> resolve(std::span<const HANDLE> handles);

private:
    static void attach(WaitBlock& block);
    static void detach(WaitBlock& block);
};

}  // namespace velmora::platform

/*
 * Blocks threads on sets of waitable objects and lets the signalling thread finish their waits. A
 * wait first tries to satisfy itself under the kernel lock; failing that, it registers a block on
 * the waiter's stack with each object and sleeps on the block's own condition variable. When an
 * object changes, signalled() retries the registered blocks, acquires the objects for the waiter,
 * stores the result and detaches the block before waking it. The woken thread therefore only reads
 * its result.
 */
#include "kernel/WaitCore.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>

#include "kernel/ObjectLookup.h"
#include "kernel/ThreadObject.h"
#include "platform/kernel.h"

namespace velmora::platform {

// One thread's wait, registered with every object it waits on until it is completed or times out.
struct WaitBlock {
    // The span owns nothing: the array and the objects must outlive the wait.
    std::span<WaitableObject* const> objects;
    bool waitAll;
    ThreadObject& waiter;
    // Written under the kernel lock by whichever thread completes the wait; once set, the objects
    // are already acquired and the block is detached.
    std::optional<DWORD> result;
    std::condition_variable completed;
};

namespace {

// The result when the wait can be satisfied now, taking what it takes; none otherwise. Kernel lock held.
std::optional<DWORD> trySatisfy(WaitBlock& block)
{
    const std::span<WaitableObject* const>& objects = block.objects;
    if (!block.waitAll) {
        for (size_t index = 0; index < objects.size(); ++index) {
            // The lowest signalled index wins, and only that object is acquired; later ones keep
            // their signal.
            if (!objects[index]->isSignalledFor(block.waiter)) continue;
            DWORD base = objects[index]->acquireFor(block.waiter) ? WAIT_ABANDONED_0 : WAIT_OBJECT_0;
            return base + static_cast<DWORD>(index);
        }
        return std::nullopt;
    }
    bool allSignalled = std::all_of(objects.begin(), objects.end(),
        [&](WaitableObject* object) { return object->isSignalledFor(block.waiter); });
    // Nothing is acquired before all are signalled, so an incomplete wait never holds some of its
    // objects.
    if (!allSignalled) return std::nullopt;
    std::optional<DWORD> abandoned;
    for (size_t index = 0; index < objects.size(); ++index) {
        // acquireFor stands first so that it runs for each object, even after an abandoned one was
        // found. With only index 1 abandoned, the result is WAIT_ABANDONED_0 + 1.
        if (objects[index]->acquireFor(block.waiter) && !abandoned) abandoned = static_cast<DWORD>(index);
    }
    return abandoned ? WAIT_ABANDONED_0 + *abandoned : WAIT_OBJECT_0;
}

}  // namespace

void WaitCore::attach(WaitBlock& block)
{
    for (WaitableObject* object : block.objects) object->m_waiters.push_back(&block);
}

void WaitCore::detach(WaitBlock& block)
{
    for (WaitableObject* object : block.objects) std::erase(object->m_waiters, &block);
}

std::mutex& WaitCore::lock()
{
    // Never destroyed: threads may still end, and objects be closed, while static destructors run.
    static std::mutex* s_lock = new std::mutex;
    return *s_lock;
}

DWORD WaitCore::wait(std::span<WaitableObject* const> objects, bool waitAll, DWORD milliseconds)
{
    std::shared_ptr<ThreadObject> self = ThreadObject::current();
    std::unique_lock guard(lock());
    WaitBlock block{objects, waitAll, *self, std::nullopt, {}};
    if (std::optional<DWORD> result = trySatisfy(block)) return *result;
    // A zero timeout is a pure poll: the block is never registered.
    if (milliseconds == 0) return WAIT_TIMEOUT;
    attach(block);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    // The loop absorbs spurious wakeups; only a stored result or the deadline ends the wait.
    while (!block.result) {
        if (milliseconds == INFINITE) {
            block.completed.wait(guard);
            continue;
        }
        // A result stored just as the deadline passes wins over the timeout, because its objects
        // have already been taken for this thread.
        if (block.completed.wait_until(guard, deadline) == std::cv_status::timeout && !block.result) {
            detach(block);
            return WAIT_TIMEOUT;
        }
    }
    return *block.result;
}

DWORD WaitCore::waitForHandles(DWORD count, const HANDLE* handles, bool waitAll, DWORD milliseconds,
                               WaitableObject* extra)
{
    DWORD total = count + (extra ? 1 : 0);
    if (total == 0 || total > MAXIMUM_WAIT_OBJECTS || (count > 0 && handles == nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    std::optional<std::vector<std::shared_ptr<WaitableObject>>> objects
        = resolve(std::span<const HANDLE>(handles, count));
    if (!objects) return WAIT_FAILED;
    // The raw pointers stay valid because the shared pointers in objects live until the wait
    // returns.
    std::vector<WaitableObject*> waited;
    for (const std::shared_ptr<WaitableObject>& object : *objects) waited.push_back(object.get());
    if (extra) waited.push_back(extra);
    if (waitAll) {
        // A copy is sorted because the order of waited decides the index in the result.
        std::vector<WaitableObject*> sorted = waited;
        std::sort(sorted.begin(), sorted.end());
        // Waiting for all of one object twice could never be satisfied at once.
        if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return WAIT_FAILED;
        }
    }
    return wait(waited, waitAll, milliseconds);
}

void WaitCore::signalled(WaitableObject& object)
{
    // Completing a wait removes it from this list, so walk a copy.
    std::vector<WaitBlock*> waiters = object.m_waiters;
    for (WaitBlock* block : waiters) {
        // An object listed twice in a wait for any has two entries here; the second is skipped
        // once the first completed the block.
        if (block->result) continue;
        block->result = trySatisfy(*block);
        if (!block->result) continue;
        detach(*block);
        // The block lives on the waiter's stack, but the waiter cannot return and destroy it until
        // the caller releases the kernel lock.
        block->completed.notify_one();
    }
}

std::optional<std::vector<std::shared_ptr<WaitableObject>>> WaitCore::resolve(std::span<const HANDLE> handles)
{
    std::vector<std::shared_ptr<WaitableObject>> objects;
    objects.reserve(handles.size());
    for (HANDLE handle : handles) {
        std::shared_ptr<WaitableObject> object = lookupObjectAs<WaitableObject>(handle);
        if (!object) return std::nullopt;
        objects.push_back(std::move(object));
    }
    return objects;
}

}  // namespace velmora::platform

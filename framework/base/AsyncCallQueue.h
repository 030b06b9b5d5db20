// Calls run in posting order on a thread of their own, at most one plain call per 50 ms.
//
// Every call runs while the queue's lock is held: a call may post or cancel further calls, and posts from
// other threads wait until it has returned.
#pragma once

#include "framework/base/IZanTaskListener.h"
#include "framework/base/IZanTaskListenerEx.h"
#include "framework/base/IZanThread.h"

#include <atomic>
#include <platform/kernel.h>

// One slot of the ring; a slot with neither target is empty.
struct AsyncCallEntry {
    IZanTaskListener* target = nullptr;
    IZanTaskListenerEx* extendedTarget = nullptr;
    LPVOID parameter = nullptr;
};

class AsyncCallQueue {
public:
    static constexpr WORD kSlotCount = 1280;
    // Written to the caller's slot index when nothing was queued; cancel ignores it.
    static constexpr WORD kInvalidSlot = 0xFFFF;

    // 0 and the running queue; E_INVALIDARG without an out pointer, E_OUTOFMEMORY without memory or when the
    // worker cannot start, E_FAIL when the semaphore cannot be made.
    static HRESULT create(AsyncCallQueue** queue);
    // A queue whose calls only run when the ring overflows: tests fill the ring with it.
    static HRESULT createWithoutWorkerForTest(AsyncCallQueue** queue);

    // 0 when queued, with the slot in *slot; E_INVALIDARG without a target; E_UNEXPECTED and kInvalidSlot once
    // destroy has begun. A full ring first runs its oldest call on the posting thread.
    virtual HRESULT post(IZanTaskListener* target, WORD* slot, LPVOID parameter);
    virtual HRESULT postEx(IZanTaskListenerEx* target, WORD* slot, LPVOID parameter);
    // Empties a pending call's slot; nothing for an index of kSlotCount or more.
    virtual void cancel(WORD slot);

    // Stops the worker and frees the queue; pending calls are dropped without running.
    void destroy();

private:
    AsyncCallQueue();
    virtual ~AsyncCallQueue();

    static HRESULT create(AsyncCallQueue** queue, bool startWorker);
    static DWORD workerProc(LPVOID parameter);
    HRESULT store(const AsyncCallEntry& call, WORD* slot);
    // Under the lock: runs the head call; true when the next one should run at once.
    bool runOne();
    void dropHead();

    HANDLE m_wakeSemaphore = nullptr;
    CRITICAL_SECTION m_lock;
    IZanThread* m_worker = nullptr;
    std::atomic<bool> m_running { true };
    WORD m_tail = 0;
    WORD m_pending = 0;
    SHORT m_head = -1;
    AsyncCallEntry m_ring[kSlotCount];
};

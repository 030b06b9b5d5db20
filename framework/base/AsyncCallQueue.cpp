/*
 * Runs posted calls one after another on a worker thread, in the order they were posted. Calls
 * wait in a fixed ring guarded by one lock, and a semaphore wakes the worker. A call runs with the
 * lock held: other threads that post or cancel wait until it returns, while the call itself may do
 * both. When the ring is full, the posting thread runs the oldest call itself.
 */
#include "framework/base/AsyncCallQueue.h"

#include "framework/base/ThreadManager.h"

#include <new>

namespace {

// Keeps a stream of plain calls from competing with the UI thread.
constexpr DWORD kPause = 50;

} // namespace

AsyncCallQueue::AsyncCallQueue()
{
    InitializeCriticalSection(&m_lock);
}

AsyncCallQueue::~AsyncCallQueue()
{
    if (m_wakeSemaphore) CloseHandle(m_wakeSemaphore);
    DeleteCriticalSection(&m_lock);
}

HRESULT AsyncCallQueue::create(AsyncCallQueue** queue)
{
    return create(queue, true);
}

HRESULT AsyncCallQueue::createWithoutWorkerForTest(AsyncCallQueue** queue)
{
    return create(queue, false);
}

HRESULT AsyncCallQueue::create(AsyncCallQueue** queue, bool startWorker)
{
    if (queue == nullptr) return E_INVALIDARG;
    auto* made = new (std::nothrow) AsyncCallQueue;
    if (made == nullptr) return E_OUTOFMEMORY;
    // Made before the worker starts, because the worker waits on it.
    made->m_wakeSemaphore = CreateSemaphoreW(nullptr, 0, kSlotCount, nullptr);
    if (made->m_wakeSemaphore == nullptr) {
        made->destroy();
        return E_FAIL;
    }
    if (startWorker && FAILED(ThreadManager::instance()->startThread(workerProc, &made->m_worker, made))) {
        made->destroy();
        return E_OUTOFMEMORY;
    }
    *queue = made;
    return S_OK;
}

void AsyncCallQueue::destroy()
{
    // The flag falls before the wake, so a worker leaving its endless wait sees it and ends. Calls
    // still waiting in the ring are dropped.
    if (m_running.exchange(false) && m_wakeSemaphore) ReleaseSemaphore(m_wakeSemaphore, 1, nullptr);
    if (m_worker) ThreadManager::instance()->stopThread(&m_worker);
    delete this;
}

HRESULT AsyncCallQueue::post(IZanTaskListener* target, WORD* slot, LPVOID parameter)
{
    if (target == nullptr) return E_INVALIDARG;
    return store(AsyncCallEntry { target, nullptr, parameter }, slot);
}

// Unlike a plain call, an extended one can return nonzero to have the next call run at once,
// without the pause.
HRESULT AsyncCallQueue::postEx(IZanTaskListenerEx* target, WORD* slot, LPVOID parameter)
{
    if (target == nullptr) return E_INVALIDARG;
    return store(AsyncCallEntry { nullptr, target, parameter }, slot);
}

HRESULT AsyncCallQueue::store(const AsyncCallEntry& call, WORD* slot)
{
    EnterCriticalSection(&m_lock);
    if (!m_running) {
        LeaveCriticalSection(&m_lock);
        if (slot) *slot = kInvalidSlot;
        return E_UNEXPECTED;
    }
    bool overflow = m_pending == kSlotCount;
    // Nothing is lost: the oldest call runs here and frees the slot the new one takes.
    if (overflow) runOne();
    // An empty ring has head -1. With the tail at 5, the new call makes the head 5 and the tail 6.
    if (m_pending == 0) m_head = static_cast<SHORT>(m_tail);
    // Written under the lock, so the caller has the number before the worker can run the call.
    if (slot) *slot = m_tail;
    m_ring[m_tail] = call;
    m_tail = static_cast<WORD>((m_tail + 1) % kSlotCount);
    ++m_pending;
    LeaveCriticalSection(&m_lock);
    // An overflow swaps one waiting call for another, so the wakes already given are enough.
    if (!overflow) ReleaseSemaphore(m_wakeSemaphore, 1, nullptr);
    return S_OK;
}

void AsyncCallQueue::cancel(WORD slot)
{
    if (slot >= kSlotCount) return;
    EnterCriticalSection(&m_lock);
    // A cancelled call behind the head stays as an empty entry and still counts as pending until
    // its turn comes.
    m_ring[slot] = AsyncCallEntry {};
    if (m_pending > 0 && slot == static_cast<WORD>(m_head)) dropHead();
    LeaveCriticalSection(&m_lock);
}

// Needs the lock held. The result says whether to go on at once, not whether a call ran; a
// cancelled entry gives false.
bool AsyncCallQueue::runOne()
{
    if (m_pending == 0) return false;
    auto head = static_cast<WORD>(m_head);
    AsyncCallEntry call = m_ring[head];
    // The slot is freed before the call, so a call that posts or cancels finds the ring as it is.
    dropHead();
    if (call.target) {
        call.target->onTask(call.parameter, head);
        return false;
    }
    return call.extendedTarget && call.extendedTarget->onTask(call.parameter, head) != 0;
}

void AsyncCallQueue::dropHead()
{
    m_ring[m_head] = AsyncCallEntry {};
    --m_pending;
    m_head = m_pending == 0 ? SHORT { -1 } : static_cast<SHORT>((m_head + 1) % kSlotCount);
}

DWORD AsyncCallQueue::workerProc(LPVOID parameter)
{
    auto* queue = static_cast<AsyncCallQueue*>(parameter);
    while (queue->m_running) {
        EnterCriticalSection(&queue->m_lock);
        while (queue->m_running && queue->runOne()) { }
        LeaveCriticalSection(&queue->m_lock);
        // Sleeps outside the lock so posters are not held up. One plain call per pass means at
        // most 20 a second here.
        Sleep(kPause);
        WaitForSingleObject(queue->m_wakeSemaphore, INFINITE);
    }
    return 0;
}

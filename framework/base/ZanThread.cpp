/*
 * Starts a platform thread and waits a bounded time for it to end. A successful start gives the
 * object a handle, which Stop or the destructor closes; a null handle means there is nothing to
 * stop. Destroying the object does not wait for the thread.
 */
#include "framework/base/ZanThread.h"

#include <algorithm>
#include <atomic>

namespace {

constexpr DWORD kLongestSlice = 1000;
constexpr DWORD kPause = 100;

std::atomic<LONG> s_leftRunning { 0 };

} // namespace

ZanThread::ZanThread(LPTHREAD_START_ROUTINE procedure, WaitFunction wait, SleepFunction sleep)
    : m_procedure(procedure)
    , m_wait(wait)
    , m_sleep(sleep)
{
}

ZanThread::~ZanThread()
{
    closeThread();
}

HRESULT ZanThread::start(LPVOID parameter)
{
    if (m_procedure == nullptr) return E_POINTER;
    m_thread = CreateThread(nullptr, 0, m_procedure, parameter, 0, &m_threadId);
    if (m_thread == nullptr) return static_cast<HRESULT>(0x80070000u | (GetLastError() & 0xFFFFu));
    return S_OK;
}

HRESULT ZanThread::Stop(DWORD timeout)
{
    if (m_thread == nullptr) return S_OK;
    DWORD remaining = timeout;
    // With a timeout of 2500 the waits are 1000, 1000 and 300, as timed-out slices and the pauses
    // between them are taken off. A timeout of 0 skips the waiting, and INFINITE is not reduced.
    while (remaining != 0) {
        DWORD slice = remaining == INFINITE ? kLongestSlice : std::min(remaining, kLongestSlice);
        DWORD waited = m_wait(m_thread, slice);
        if (waited == WAIT_OBJECT_0) {
            closeThread();
            return S_OK;
        }
        if (waited != WAIT_TIMEOUT) break;
        if (remaining != INFINITE) remaining -= slice;
        m_sleep(kPause);
        if (remaining != INFINITE && remaining > kPause) remaining -= kPause;
    }
    // Killing a thread could leave a lock held forever; it ends by itself instead.
    s_leftRunning.fetch_add(1);
    closeThread();
    return S_OK;
}

LONG ZanThread::leftRunningCount()
{
    return s_leftRunning.load();
}

void ZanThread::closeThread()
{
    if (m_thread == nullptr) return;
    CloseHandle(m_thread);
    m_thread = nullptr;
}

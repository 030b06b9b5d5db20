/*
 * Starts threads through ZanThread records and keeps the running ones in a list guarded by one
 * critical section. A record enters the list only after its thread has started, and it leaves the
 * list before it is waited for and deleted.
 */
#include "framework/base/ThreadManager.h"

#include "framework/base/ZanThread.h"

#include <algorithm>
#include <new>

ThreadManager::ThreadManager()
{
    InitializeCriticalSection(&m_lock);
}

ThreadManager* ThreadManager::instance()
{
    // A function static is initialised once, even when several threads make the first call
    // together.
    static ThreadManager* s_instance = new ThreadManager;
    return s_instance;
}

HRESULT ThreadManager::startThread(LPTHREAD_START_ROUTINE procedure, IZanThread** thread, LPVOID parameter)
{
    if (procedure == nullptr) return E_INVALIDARG;
    if (thread == nullptr) return E_POINTER;
    auto* record = new (std::nothrow) ZanThread(procedure);
    if (record == nullptr) return E_OUTOFMEMORY;
    HRESULT result = record->start(parameter);
    if (FAILED(result)) {
        delete record;
        return result;
    }
    EnterCriticalSection(&m_lock);
    m_threads.push_back(record);
    LeaveCriticalSection(&m_lock);
    *thread = record;
    return S_OK;
}

HRESULT ThreadManager::stopThread(IZanThread** thread)
{
    if (thread == nullptr || *thread == nullptr) return E_INVALIDARG;
    IZanThread* record = *thread;
    EnterCriticalSection(&m_lock);
    // Finding and erasing under one lock lets a single caller go on to Stop and delete; a second
    // one with the same record gets E_FAIL.
    auto found = std::find(m_threads.begin(), m_threads.end(), record);
    bool registered = found != m_threads.end();
    if (registered) m_threads.erase(found);
    LeaveCriticalSection(&m_lock);
    if (!registered) return E_FAIL;
    // Not under the lock: other threads start and stop threads meanwhile.
    record->Stop(INFINITE);
    delete record;
    *thread = nullptr;
    return S_OK;
}

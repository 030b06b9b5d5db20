/*
 * Starts a thread that calls the derived class's run once, with COM initialised around it. start
 * stores the handle under m_lock and workerEntry passes through that lock first, so run finds
 * workerThread() already set.
 */
#include "framework/base/BackgroundMgrThread.h"

#include <platform/com.h>

BackgroundMgrThread::BackgroundMgrThread()
{
    InitializeCriticalSection(&m_lock);
}

BackgroundMgrThread::~BackgroundMgrThread()
{
    // Closing the handle does not end the thread; the derived destructor has to wait for it first.
    if (m_thread) CloseHandle(m_thread);
    DeleteCriticalSection(&m_lock);
}

bool BackgroundMgrThread::start()
{
    EnterCriticalSection(&m_lock);
    m_thread = CreateThread(nullptr, 0, workerEntry, this, 0, nullptr);
    LeaveCriticalSection(&m_lock);
    return m_thread != nullptr;
}

DWORD BackgroundMgrThread::workerEntry(LPVOID parameter)
{
    auto* self = static_cast<BackgroundMgrThread*>(parameter);
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    // The creator holds the lock until it has stored the thread handle.
    EnterCriticalSection(&self->m_lock);
    LeaveCriticalSection(&self->m_lock);
    self->run();
    CoUninitialize();
    return 0;
}

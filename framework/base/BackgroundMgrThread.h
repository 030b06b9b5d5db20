// The worker-thread part of a job manager.
#pragma once

#include <platform/kernel.h>

class BackgroundMgrThread {
public:
    BackgroundMgrThread();
    virtual ~BackgroundMgrThread();
    BackgroundMgrThread(const BackgroundMgrThread&) = delete;
    BackgroundMgrThread& operator=(const BackgroundMgrThread&) = delete;

    // Creates the worker, which calls run once; false when the thread cannot be created.
    virtual bool start();

protected:
    virtual void run() { }
    HANDLE workerThread() const { return m_thread; }

private:
    static DWORD workerEntry(LPVOID parameter);

    CRITICAL_SECTION m_lock;
    HANDLE m_thread = nullptr;
};

// A platform thread with a bounded stop.
#pragma once

#include "framework/base/IZanThread.h"

#include <platform/kernel.h>

class ZanThread : public IZanThread {
public:
    using WaitFunction = DWORD (*)(HANDLE handle, DWORD milliseconds);
    using SleepFunction = void (*)(DWORD milliseconds);

    // The wait and sleep functions are the platform's; tests give their own to follow Stop's slices.
    explicit ZanThread(
        LPTHREAD_START_ROUTINE procedure, WaitFunction wait = WaitForSingleObject, SleepFunction sleep = Sleep);
    ~ZanThread() override;

    HRESULT start(LPVOID parameter) override;
    // Waits in slices of at most one second with short pauses between them. A thread that has not ended when
    // the time runs out is left to end by itself: its handle is closed and it is counted as left running.
    HRESULT Stop(DWORD timeout) override;
    DWORD getThreadId() override { return m_threadId; }

    // Threads of this process that a stop gave up on.
    static LONG leftRunningCount();

private:
    void closeThread();

    HANDLE m_thread = nullptr;
    DWORD m_threadId = 0;
    LPTHREAD_START_ROUTINE m_procedure;
    WaitFunction m_wait;
    SleepFunction m_sleep;
};

// The registry through which the long-lived threads of the program are started and stopped.
#pragma once

#include "framework/base/IZanThread.h"

#include <platform/kernel.h>
#include <vector>

class ThreadManager {
public:
    // The one registry; it lives as long as the process, so no caller ever holds a registry that is gone.
    static ThreadManager* instance();

    // 0 and the started record in *thread; E_INVALIDARG without a procedure, E_POINTER without an out
    // pointer, E_OUTOFMEMORY without memory for the record, or the start's error (nothing registered).
    HRESULT startThread(LPTHREAD_START_ROUTINE procedure, IZanThread** thread, LPVOID parameter);
    // Waits for the thread without limit, deletes the record and clears *thread; E_INVALIDARG when the
    // pointer or the record is missing, E_FAIL when the record is not registered here.
    HRESULT stopThread(IZanThread** thread);

private:
    ThreadManager();

    CRITICAL_SECTION m_lock;
    std::vector<IZanThread*> m_threads; // in start order
};

// Threads. There is no TerminateThread: Linux cannot end a thread from outside without leaving the locks it holds
// taken, so a thread that must stop is asked to and left to end by itself.
#include <pthread.h>

#include "kernel/CurrentThreadId.h"
#include "kernel/ObjectLookup.h"
#include "kernel/ThreadObject.h"
#include "platform/kernel.h"

using namespace velmora::platform;

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T stackSize, LPTHREAD_START_ROUTINE startAddress, LPVOID parameter,
                    DWORD creationFlags, LPDWORD threadId)
{
    if (startAddress == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::shared_ptr<ThreadObject> thread
        = ThreadObject::start(startAddress, parameter, stackSize, (creationFlags & CREATE_SUSPENDED) != 0);
    if (!thread) return nullptr;
    if (threadId) *threadId = thread->threadId();
    return HandleTable::insert(std::move(thread));
}

DWORD ResumeThread(HANDLE thread)
{
    std::shared_ptr<ThreadObject> object = lookupObjectAs<ThreadObject>(thread);
    return object ? object->resume() : static_cast<DWORD>(-1);
}

BOOL SetThreadPriority(HANDLE thread, int priority)
{
    std::shared_ptr<ThreadObject> object = lookupObjectAs<ThreadObject>(thread);
    if (!object) return FALSE;
    if (!object->setPriority(priority)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}

int GetThreadPriority(HANDLE thread)
{
    std::shared_ptr<ThreadObject> object = lookupObjectAs<ThreadObject>(thread);
    return object ? object->priority() : THREAD_PRIORITY_ERROR_RETURN;
}

BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode)
{
    std::shared_ptr<ThreadObject> object = lookupObjectAs<ThreadObject>(thread);
    if (!object) return FALSE;
    if (exitCode == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *exitCode = object->exitCode();
    return TRUE;
}

DWORD GetCurrentThreadId()
{
    return currentThreadId();
}

HANDLE GetCurrentThread()
{
    return currentThreadPseudoHandle();
}

void ExitThread(DWORD exitCode)
{
    ThreadObject::current()->setFinalExitCode(exitCode);
    // Unwinds the thread's stack, so its destructors run; the thread's object ends as the thread does.
    pthread_exit(nullptr);
}

// Critical sections and the interlocked operations.
#include <pthread.h>

#include "kernel/CurrentThreadId.h"
#include "platform/kernel.h"

using velmora::platform::currentThreadId;

void InitializeCriticalSection(LPCRITICAL_SECTION section)
{
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    // A recursive mutex lets the thread that holds it enter again instead of deadlocking, and
    // pthreads frees it only after as many unlocks as locks.
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&section->mutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
    section->ownerThreadId = 0;
    section->recursionCount = 0;
}

void DeleteCriticalSection(LPCRITICAL_SECTION section)
{
    pthread_mutex_destroy(&section->mutex);
}

void EnterCriticalSection(LPCRITICAL_SECTION section)
{
    pthread_mutex_lock(&section->mutex);
    // The owner and count are written only after the lock succeeds, so the mutex itself guards
    // them.
    section->ownerThreadId = currentThreadId();
    ++section->recursionCount;
}

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section)
{
    // For the thread already inside, trylock succeeds and the count goes from 1 to 2; for another
    // thread it fails at once and leaves both fields alone.
    if (pthread_mutex_trylock(&section->mutex) != 0) return FALSE;
    section->ownerThreadId = currentThreadId();
    ++section->recursionCount;
    return TRUE;
}

void LeaveCriticalSection(LPCRITICAL_SECTION section)
{
    // The bookkeeping changes while the mutex is still held, so no other thread sees it half done.
    if (--section->recursionCount == 0) section->ownerThreadId = 0;
    pthread_mutex_unlock(&section->mutex);
}

LONG InterlockedIncrement(LONG volatile* value)
{
    return __atomic_add_fetch(value, 1, __ATOMIC_SEQ_CST);
}

LONG InterlockedDecrement(LONG volatile* value)
{
    return __atomic_sub_fetch(value, 1, __ATOMIC_SEQ_CST);
}

LONG InterlockedExchange(LONG volatile* target, LONG value)
{
    return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}

LONG InterlockedCompareExchange(LONG volatile* target, LONG exchange, LONG comparand)
{
    // On a mismatch the builtin writes the current value into comparand; on a match comparand
    // already equals the old value. Either way the old value is returned: target 5 with comparand
    // 3 stays 5 and gives 5.
    __atomic_compare_exchange_n(target, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return comparand;
}

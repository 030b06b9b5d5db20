// Handles, events, semaphores, mutexes, waits and Sleep.
#include <sched.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>

#include "kernel/EventObject.h"
#include "kernel/MutexObject.h"
#include "kernel/NamedObjectRegistry.h"
#include "kernel/ObjectLookup.h"
#include "kernel/SemaphoreObject.h"
#include "kernel/ThreadObject.h"
#include "kernel/WaitCore.h"
#include "platform/kernel.h"

using namespace velmora::platform;

namespace {

bool isNamed(LPCWSTR name)
{
    return name != nullptr && *name != L'\0';
}

// A handle to a new object, or to the live object of the name, with the last error the device reports for each.
template <class T>
HANDLE createObject(LPCWSTR name, const std::function<std::shared_ptr<WaitableObject>(bool& existed)>& make)
{
    bool existed = false;
    std::shared_ptr<WaitableObject> object;
    if (!isNamed(name)) {
        object = make(existed);
    } else {
        // Kept apart from existed because findOrCreate writes that one itself, for objects of this
        // process; this one is set by make when another process holds the name.
        bool existedElsewhere = false;
        object = NamedObjectRegistry::findOrCreate(name, existed, [&] { return make(existedElsewhere); });
        existed = existed || existedElsewhere;
    }
    // make has failed, and the last error it left is passed on unchanged.
    if (!object) return nullptr;
    // All kinds share one set of names, so asking for a semaphore under a live event's name ends
    // here.
    if (!std::dynamic_pointer_cast<T>(object)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // Success sets the last error as well, since that is how the caller tells a new object from an
    // existing one. Unnamed objects leave it alone.
    if (isNamed(name)) SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return HandleTable::insert(std::move(object));
}

// On failure the last error has already been set by lookupObjectAs. The shared pointer keeps the
// object alive during action, even if another thread closes the handle.
template <class T>
BOOL withObject(HANDLE handle, const std::function<void(T&)>& action)
{
    std::shared_ptr<T> object = lookupObjectAs<T>(handle);
    if (!object) return FALSE;
    action(*object);
    return TRUE;
}

}  // namespace

BOOL CloseHandle(HANDLE handle)
{
    // Pseudo handles have no table entry to remove, so closing one succeeds without effect.
    if (isPseudoHandle(handle)) return TRUE;
    if (HandleTable::remove(handle)) return TRUE;
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
}

HANDLE CreateEventW(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCWSTR name)
{
    // The lambda runs only for a new object; for a live name, manualReset and initialState are
    // ignored.
    return createObject<EventObject>(name, [&](bool&) {
        return std::make_shared<EventObject>(manualReset != FALSE, initialState != FALSE);
    });
}

BOOL SetEvent(HANDLE event)
{
    return withObject<EventObject>(event, [](EventObject& object) { object.set(); });
}

BOOL ResetEvent(HANDLE event)
{
    return withObject<EventObject>(event, [](EventObject& object) { object.reset(); });
}

BOOL PulseEvent(HANDLE event)
{
    return withObject<EventObject>(event, [](EventObject& object) { object.pulse(); });
}

HANDLE CreateSemaphoreW(LPSECURITY_ATTRIBUTES, LONG initialCount, LONG maximumCount, LPCWSTR name)
{
    // Establishes 0 <= count <= maximum, which the subtraction in SemaphoreObject::release relies
    // on to stay within range.
    if (maximumCount <= 0 || initialCount < 0 || initialCount > maximumCount) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return createObject<SemaphoreObject>(
        name, [&](bool&) { return std::make_shared<SemaphoreObject>(initialCount, maximumCount); });
}

BOOL ReleaseSemaphore(HANDLE semaphore, LONG releaseCount, LPLONG previousCount)
{
    std::shared_ptr<SemaphoreObject> object = lookupObjectAs<SemaphoreObject>(semaphore);
    if (!object) return FALSE;
    if (releaseCount <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // release fills in the count even when it fails, so a local takes it and the caller's variable
    // changes only on success.
    LONG previous = 0;
    if (!object->release(releaseCount, previous)) {
        SetLastError(ERROR_TOO_MANY_POSTS);
        return FALSE;
    }
    if (previousCount) *previousCount = previous;
    return TRUE;
}

HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCWSTR name)
{
    // Stays false when the lambda does not run, that is, when the name is already live in this
    // process. mutex is then null, and the test of created below keeps it from being used.
    bool created = false;
    std::shared_ptr<MutexObject> mutex;
    HANDLE handle = createObject<MutexObject>(name, [&](bool& existedElsewhere) -> std::shared_ptr<WaitableObject> {
        std::unique_ptr<NamedMutexLock> existence;
        if (isNamed(name)) {
            existence = NamedMutexLock::acquire(name, existedElsewhere);
            // Without a hold on the name other processes could not see the mutex, so none is made;
            // acquire has set the last error.
            if (!existence) return nullptr;
        }
        mutex = std::make_shared<MutexObject>(std::move(existence));
        created = !existedElsewhere;
        return mutex;
    });
    // Only the creator of a mutex may own it from the start.
    if (handle && created && initialOwner) mutex->takeOwnership(*ThreadObject::current());
    return handle;
}

BOOL ReleaseMutex(HANDLE mutex)
{
    std::shared_ptr<MutexObject> object = lookupObjectAs<MutexObject>(mutex);
    if (!object) return FALSE;
    // Fails unless the calling thread owns the mutex, so one thread cannot release another's.
    if (!object->release(*ThreadObject::current())) {
        SetLastError(ERROR_NOT_OWNER);
        return FALSE;
    }
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds)
{
    return WaitForMultipleObjects(1, &handle, FALSE, milliseconds);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds)
{
    return WaitCore::waitForHandles(count, handles, waitAll != FALSE, milliseconds);
}

void Sleep(DWORD milliseconds)
{
    if (milliseconds == 0) {
        sched_yield();
        return;
    }
    // INFINITE has to be caught before the arithmetic below, which would turn it into a finite
    // sleep of about 49.7 days. pause returns after each handled signal, hence the loop.
    if (milliseconds == INFINITE) {
        for (;;) pause();
    }
    // A signal handled meanwhile never shortens the sleep.
    timespec remaining{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
    // nanosleep writes the time still left into remaining, so each retry sleeps only the rest. For
    // 2500 ms it starts at 2 s and 500000000 ns; interrupted after one second, it goes on with
    // about 1.5 s.
    while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) { }
}

#include "kernel/ThreadObject.h"

#include <pthread.h>
#include <sys/resource.h>

#include <algorithm>
#include <cerrno>

#include "kernel/CurrentThreadId.h"
#include "kernel/MutexObject.h"
#include "kernel/SystemError.h"
#include "kernel/WaitCore.h"
#include "kernel/WakeToken.h"

namespace velmora::platform {

namespace {

// Keeps the calling thread's object; when the thread ends, its object ends with it (also after ExitThread, whose
// unwinding runs this destructor).
struct CurrentThread {
    std::shared_ptr<ThreadObject> object;
    ~CurrentThread()
    {
        if (object) object->end();
    }
};

thread_local CurrentThread t_current;

struct StartRecord {
    std::shared_ptr<ThreadObject> object;
    LPTHREAD_START_ROUTINE routine;
    LPVOID parameter;
};

// Nice values added for the priorities below normal. Normal and above keep the thread's own value.
int niceOffset(int priority)
{
    switch (priority) {
    case THREAD_PRIORITY_BELOW_NORMAL: return 5;
    case THREAD_PRIORITY_LOWEST: return 10;
    case THREAD_PRIORITY_ABOVE_IDLE: return 15;
    case THREAD_PRIORITY_IDLE: return 19;
    default: return 0;
    }
}

int niceOf(DWORD threadId)
{
    errno = 0;
    int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(threadId));
    return errno == 0 ? nice : 0;
}

}  // namespace

std::shared_ptr<ThreadObject> ThreadObject::current()
{
    if (!t_current.object) t_current.object = std::make_shared<ThreadObject>(currentThreadId(), 0);
    return t_current.object;
}

ThreadObject::ThreadObject(DWORD threadId, DWORD suspendCount)
    : m_threadId(threadId)
    , m_baseNice(threadId ? niceOf(threadId) : 0)
    , m_suspendCount(suspendCount)
    , m_wakeToken(std::make_shared<WakeToken>())
{
}

std::shared_ptr<ThreadObject> ThreadObject::start(LPTHREAD_START_ROUTINE routine, LPVOID parameter,
                                                  SIZE_T stackSize, bool suspended)
{
    auto object = std::make_shared<ThreadObject>(0, suspended ? 1 : 0);
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    // The size asked for is a minimum: a smaller one keeps the default, which the C++ libraries expect.
    size_t defaultSize = 0;
    pthread_attr_getstacksize(&attributes, &defaultSize);
    if (stackSize > defaultSize) pthread_attr_setstacksize(&attributes, stackSize);
    auto* record = new StartRecord{object, routine, parameter};
    pthread_t thread;
    int error = pthread_create(&thread, &attributes, &ThreadObject::run, record);
    pthread_attr_destroy(&attributes);
    if (error != 0) {
        delete record;
        setLastErrorFromErrno(error);
        return nullptr;
    }
    // The id is the new thread's own gettid(), which only it can tell.
    std::unique_lock guard(WaitCore::lock());
    object->m_started.wait(guard, [&] { return object->m_threadId != 0; });
    return object;
}

void* ThreadObject::run(void* startRecord)
{
    std::unique_ptr<StartRecord> record(static_cast<StartRecord*>(startRecord));
    t_current.object = record->object;
    ThreadObject& self = *record->object;
    self.publishThreadId(currentThreadId());
    self.waitUntilResumed();
    LPTHREAD_START_ROUTINE routine = record->routine;
    LPVOID parameter = record->parameter;
    record.reset();
    self.setFinalExitCode(routine(parameter));
    return nullptr;
}

void ThreadObject::publishThreadId(DWORD threadId)
{
    int nice = niceOf(threadId);
    std::lock_guard guard(WaitCore::lock());
    m_baseNice = nice;
    m_threadId = threadId;
    m_started.notify_all();
}

void ThreadObject::waitUntilResumed()
{
    std::unique_lock guard(WaitCore::lock());
    m_started.wait(guard, [&] { return m_suspendCount == 0; });
}

DWORD ThreadObject::resume()
{
    std::lock_guard guard(WaitCore::lock());
    DWORD previous = m_suspendCount;
    if (m_suspendCount > 0 && --m_suspendCount == 0) m_started.notify_all();
    return previous;
}

DWORD ThreadObject::exitCode() const
{
    std::lock_guard guard(WaitCore::lock());
    return m_exitCode;
}

void ThreadObject::end()
{
    std::lock_guard guard(WaitCore::lock());
    m_ended = true;
    m_exitCode = m_finalExitCode;
    std::vector<MutexObject*> owned;
    owned.swap(m_ownedMutexes);
    for (MutexObject* mutex : owned) mutex->abandon();
    WaitCore::signalled(*this);
}

void ThreadObject::removeOwnedMutex(MutexObject* mutex)
{
    std::erase(m_ownedMutexes, mutex);
}

bool ThreadObject::setPriority(int priority)
{
    if (priority < THREAD_PRIORITY_TIME_CRITICAL || priority > THREAD_PRIORITY_IDLE) return false;
    m_priority.store(priority);
    int nice = std::min(m_baseNice + niceOffset(priority), 19);
    // Under the lock the thread cannot finish ending, so its id names no other thread yet.
    std::lock_guard guard(WaitCore::lock());
    if (m_ended) return true;
    // A refused raise (no privilege) changes nothing the caller could act on.
    setpriority(PRIO_PROCESS, static_cast<id_t>(m_threadId), nice);
    return true;
}

}  // namespace velmora::platform

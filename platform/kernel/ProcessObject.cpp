/*
 * Follows processes through pidfds. open and adoptChild both go through watched, which makes the
 * object, starts its watch in ProcessMonitor and records it under its process id; ended later
 * stores the outcome and reports it to WaitCore. The id map has a mutex of its own, while the end
 * flag and both codes are guarded by the kernel lock.
 */
#include "kernel/ProcessObject.h"

#include <signal.h>
#include "kernel/ProcessDescriptor.h"
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>

#include "kernel/ProcessMonitor.h"
#include "kernel/SystemError.h"
#include "kernel/WaitCore.h"
#include "platform/kernel.h"

namespace velmora::platform {

namespace {

// The objects watching each process id, so that opening a process twice (or opening a child) shares one object
// and one exit status.
struct Processes {
    std::mutex mutex;
    std::map<pid_t, std::weak_ptr<ProcessObject>> objects;
};

Processes& processes()
{
    // Never freed, so an object destroyed late in the process's exit still finds the map.
    static Processes* s_processes = new Processes;
    return *s_processes;
}

// Shell convention for a process ended by a signal that nobody here asked for.
constexpr DWORD kSignalExitBase = 128;

}  // namespace

std::shared_ptr<ProcessObject> ProcessObject::current()
{
    // Has no pidfd and no watch: m_watchId stays 0, so ended is never called for it through the
    // monitor.
    static std::shared_ptr<ProcessObject>* s_current
        = new std::shared_ptr<ProcessObject>(std::make_shared<ProcessObject>(getpid(), FileDescriptor(), false));
    return *s_current;
}

std::shared_ptr<ProcessObject> ProcessObject::open(pid_t processId)
{
    if (processId <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (processId == getpid()) return current();
    std::shared_ptr<ProcessObject> existing;
    {
        Processes& registry = processes();
        std::lock_guard guard(registry.mutex);
        auto found = registry.objects.find(processId);
        if (found != registry.objects.end()) existing = found->second.lock();
    }
    // An ended process's id may name a new process by now.
    if (existing && !existing->hasEnded()) return existing;
    FileDescriptor descriptor(openProcessDescriptor(processId));
    if (!descriptor.valid()) {
        // ESRCH means that no process has this id, which callers see as an invalid parameter.
        SetLastError(errno == ESRCH ? ERROR_INVALID_PARAMETER : win32ErrorFromErrno(errno));
        return nullptr;
    }
    return watched(processId, std::move(descriptor), false);
}

std::shared_ptr<ProcessObject> ProcessObject::adoptChild(pid_t processId, FileDescriptor processDescriptor)
{
    return watched(processId, std::move(processDescriptor), true);
}

std::shared_ptr<ProcessObject> ProcessObject::watched(pid_t processId, FileDescriptor processDescriptor, bool child)
{
    auto object = std::make_shared<ProcessObject>(processId, std::move(processDescriptor), child);
    object->m_watchId = ProcessMonitor::watch(object);
    // Checked before the object is recorded: without a watch it would never learn of the end, so
    // open must not find it.
    if (object->m_watchId == 0) return nullptr;
    Processes& registry = processes();
    std::lock_guard guard(registry.mutex);
    registry.objects[processId] = object;
    return object;
}

ProcessObject::ProcessObject(pid_t processId, FileDescriptor processDescriptor, bool child)
    : m_processId(processId), m_processDescriptor(std::move(processDescriptor)), m_child(child)
{
}

ProcessObject::~ProcessObject()
{
    if (m_watchId != 0) ProcessMonitor::forget(m_watchId, descriptor());
    Processes& registry = processes();
    std::lock_guard guard(registry.mutex);
    auto found = registry.objects.find(m_processId);
    // A newer object may have taken over the id, as when an ended process's id is reused. Its
    // reference is still live, so only an expired entry is removed.
    if (found != registry.objects.end() && found->second.expired()) registry.objects.erase(found);
}

bool ProcessObject::hasEnded() const
{
    std::lock_guard guard(WaitCore::lock());
    return m_ended;
}

bool ProcessObject::terminate(UINT exitCode)
{
    if (m_processId == getpid()) _exit(static_cast<int>(exitCode));
    {
        std::lock_guard guard(WaitCore::lock());
        if (m_ended) {
            SetLastError(ERROR_ACCESS_DENIED);
            return false;
        }
        // Stored before the signal is sent, because the monitor's thread may call ended before
        // this method goes on, and ended needs the code by then.
        m_terminateCode = exitCode;
    }
    if (signalProcessDescriptor(m_processDescriptor.get(), SIGKILL) == 0) return true;
    int error = errno;
    std::lock_guard guard(WaitCore::lock());
    // The signal was not sent, so a later end must not be reported with this code.
    m_terminateCode.reset();
    SetLastError(error == ESRCH ? ERROR_ACCESS_DENIED : win32ErrorFromErrno(error));
    return false;
}

bool ProcessObject::exitCode(DWORD& exitCode) const
{
    std::lock_guard guard(WaitCore::lock());
    if (!m_ended) {
        exitCode = STILL_ACTIVE;
        return true;
    }
    if (!m_exitCode) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return false;
    }
    exitCode = *m_exitCode;
    return true;
}

void ProcessObject::ended(std::optional<int> waitStatus)
{
    std::lock_guard guard(WaitCore::lock());
    m_ended = true;
    // A normal exit comes first: a child that returns 3 just before the SIGKILL reaches it reports
    // 3. Next comes the code given to terminate, then the signal, so a child ended by signal 11
    // without a request here reports 128 + 11 = 139. If none applies, m_exitCode stays empty and
    // exitCode fails with ERROR_NOT_SUPPORTED.
    if (waitStatus && WIFEXITED(*waitStatus))
        m_exitCode = static_cast<DWORD>(WEXITSTATUS(*waitStatus));
    else if (m_terminateCode)
        m_exitCode = m_terminateCode;
    else if (waitStatus && WIFSIGNALED(*waitStatus))
        m_exitCode = kSignalExitBase + static_cast<DWORD>(WTERMSIG(*waitStatus));
    WaitCore::signalled(*this);
}

}  // namespace velmora::platform

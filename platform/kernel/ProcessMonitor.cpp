/*
 * Turns the readiness of a pidfd into the end of a process object. watch registers the descriptor
 * with processEnded as its callback; processEnded takes the entry out of the map, collects a
 * child's status and hands it to the object's ended. The callback and the public methods share the
 * map under one mutex.
 */
#include "kernel/ProcessMonitor.h"

#include <sys/epoll.h>
#include <sys/wait.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <optional>

#include "kernel/DescriptorWatcher.h"
#include "kernel/ProcessObject.h"

namespace velmora::platform {

namespace {

struct Watch {
    std::weak_ptr<ProcessObject> object;
    // Children are kept until their status is collected.
    std::shared_ptr<ProcessObject> keptChild;
};

struct Monitor {
    std::mutex mutex;
    std::map<std::uint64_t, Watch> watches;
};

Monitor& monitor()
{
    static Monitor* s_monitor = new Monitor;
    return *s_monitor;
}

// Retries when a signal interrupts waitpid; any other failure gives no status.
std::optional<int> collectStatus(pid_t processId)
{
    int status = 0;
    pid_t result;
    do {
        result = waitpid(processId, &status, 0);
    } while (result < 0 && errno == EINTR);
    if (result != processId) return std::nullopt;
    return status;
}

void processEnded(std::uint64_t watchId)
{
    Monitor& state = monitor();
    // Declared outside the locked block: dropping a child's last reference runs ~ProcessObject,
    // which calls forget and takes the same mutex again.
    Watch watch;
    {
        std::lock_guard guard(state.mutex);
        auto found = state.watches.find(watchId);
        if (found == state.watches.end()) return;
        watch = std::move(found->second);
        state.watches.erase(found);
    }
    std::shared_ptr<ProcessObject> object = watch.object.lock();
    if (!object) return;
    DescriptorWatcher::remove(watchId, object->descriptor());
    // waitpid works only on this process's own children, so any other process is reported without
    // a status.
    object->ended(object->isChild() ? collectStatus(object->processId()) : std::nullopt);
}

}  // namespace

std::uint64_t ProcessMonitor::watch(const std::shared_ptr<ProcessObject>& process)
{
    Monitor& state = monitor();
    // Held while the watch is added, so an end reported at once waits until the watch is recorded.
    std::lock_guard guard(state.mutex);
    std::uint64_t watchId = DescriptorWatcher::add(process->descriptor(), EPOLLIN, processEnded);
    if (watchId == 0) return 0;
    state.watches[watchId] = Watch{process, process->isChild() ? process : nullptr};
    return watchId;
}

void ProcessMonitor::forget(std::uint64_t watchId, int descriptor)
{
    Monitor& state = monitor();
    std::lock_guard guard(state.mutex);
    state.watches.erase(watchId);
    DescriptorWatcher::remove(watchId, descriptor);
}

}  // namespace velmora::platform

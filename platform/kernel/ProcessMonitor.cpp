#include "kernel/ProcessMonitor.h"

#include <signal.h>
#include <sys/epoll.h>
#include <sys/wait.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "kernel/FileDescriptor.h"
#include "kernel/ProcessObject.h"
#include "kernel/SystemError.h"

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
    std::uint64_t nextId = 1;
    FileDescriptor epoll;
};

Monitor& monitor()
{
    static Monitor* s_monitor = new Monitor;
    return *s_monitor;
}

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
    epoll_ctl(state.epoll.get(), EPOLL_CTL_DEL, object->descriptor(), nullptr);
    object->ended(object->isChild() ? collectStatus(object->processId()) : std::nullopt);
}

void run(int epollDescriptor)
{
    // Signals are for the program's own threads.
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
    epoll_event events[16];
    for (;;) {
        int count = epoll_wait(epollDescriptor, events, 16, -1);
        for (int index = 0; index < count; ++index) processEnded(events[index].data.u64);
    }
}

}  // namespace

std::uint64_t ProcessMonitor::watch(const std::shared_ptr<ProcessObject>& process)
{
    Monitor& state = monitor();
    std::lock_guard guard(state.mutex);
    if (!state.epoll.valid()) {
        state.epoll = FileDescriptor(epoll_create1(EPOLL_CLOEXEC));
        if (!state.epoll.valid()) {
            setLastErrorFromErrno(errno);
            return 0;
        }
        std::thread(run, state.epoll.get()).detach();
    }
    std::uint64_t watchId = state.nextId++;
    state.watches[watchId] = Watch{process, process->isChild() ? process : nullptr};
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.u64 = watchId;
    if (epoll_ctl(state.epoll.get(), EPOLL_CTL_ADD, process->descriptor(), &event) != 0) {
        setLastErrorFromErrno(errno);
        state.watches.erase(watchId);
        return 0;
    }
    return watchId;
}

void ProcessMonitor::forget(std::uint64_t watchId)
{
    Monitor& state = monitor();
    std::lock_guard guard(state.mutex);
    state.watches.erase(watchId);
}

}  // namespace velmora::platform

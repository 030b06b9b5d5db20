#include "power/QueueWatcher.h"

#include "kernel/FileDescriptor.h"
#include "kernel/SystemError.h"
#include "kernel/WaitCore.h"
#include "power/MessageQueueObject.h"

#include <cerrno>
#include <map>
#include <mutex>
#include <signal.h>
#include <sys/epoll.h>
#include <thread>

namespace velmora::platform {

namespace {

struct Watcher {
    std::mutex mutex;
    std::map<std::uint64_t, std::weak_ptr<MessageQueueObject>> watches;
    std::uint64_t nextId = 1;
    FileDescriptor epoll;
};

Watcher& watcher()
{
    // Never destroyed: the thread runs until the process ends.
    static Watcher* s_watcher = new Watcher;
    return *s_watcher;
}

void messageArrived(std::uint64_t watchId)
{
    std::shared_ptr<MessageQueueObject> queue;
    {
        std::lock_guard guard(watcher().mutex);
        auto found = watcher().watches.find(watchId);
        if (found != watcher().watches.end()) queue = found->second.lock();
    }
    if (!queue) return;
    std::lock_guard kernel(WaitCore::lock());
    WaitCore::signalled(*queue);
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
        // The queue may lose its last handle here; it is released after the kernel lock was let go.
        for (int index = 0; index < count; ++index)
            messageArrived(events[index].data.u64);
    }
}

} // namespace

std::uint64_t QueueWatcher::watch(const std::shared_ptr<MessageQueueObject>& queue)
{
    Watcher& state = watcher();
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
    epoll_event event {};
    event.events = EPOLLIN | EPOLLET;
    event.data.u64 = watchId;
    if (epoll_ctl(state.epoll.get(), EPOLL_CTL_ADD, queue->descriptor(), &event) != 0) {
        setLastErrorFromErrno(errno);
        return 0;
    }
    state.watches[watchId] = queue;
    return watchId;
}

void QueueWatcher::forget(std::uint64_t watchId, int descriptor)
{
    Watcher& state = watcher();
    std::lock_guard guard(state.mutex);
    epoll_ctl(state.epoll.get(), EPOLL_CTL_DEL, descriptor, nullptr);
    state.watches.erase(watchId);
}

} // namespace velmora::platform

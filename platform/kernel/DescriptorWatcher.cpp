/*
 * One background thread waits on an epoll set for the watched descriptors and calls the handler of
 * each that becomes ready. add creates the set and the thread on first use and registers under a
 * new id. An event carries only that id, and the thread looks the handler up under the mutex that
 * add and remove also take.
 */
#include "kernel/DescriptorWatcher.h"

#include <signal.h>
#include <sys/epoll.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <thread>

#include "kernel/FileDescriptor.h"
#include "kernel/SystemError.h"

namespace velmora::platform {

namespace {

struct Watcher {
    std::mutex mutex;
    std::map<std::uint64_t, DescriptorWatcher::Handler> handlers;
    // add returns 0 on failure, so ids start at 1.
    std::uint64_t nextId = 1;
    FileDescriptor epoll;
};

Watcher& watcher()
{
    // Never destroyed: the thread runs until the process ends.
    static Watcher* s_watcher = new Watcher;
    return *s_watcher;
}

void ready(std::uint64_t watchId)
{
    DescriptorWatcher::Handler handler;
    {
        std::lock_guard guard(watcher().mutex);
        auto found = watcher().handlers.find(watchId);
        // The watch was removed after its event had been fetched; ids are not reused, so no other
        // handler is hit.
        if (found == watcher().handlers.end()) return;
        handler = found->second;
    }
    // Called on a copy with the mutex released, so a handler can call add or remove itself. It can
    // still run when remove has just returned.
    handler(watchId);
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
        for (int index = 0; index < count; ++index) ready(events[index].data.u64);
    }
}

}  // namespace

std::uint64_t DescriptorWatcher::add(int descriptor, std::uint32_t events, Handler handler)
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
    state.handlers[watchId] = std::move(handler);
    epoll_event event {};
    event.events = events;
    // The handler is given this id too, since it may run before the caller of add has received it.
    event.data.u64 = watchId;
    if (epoll_ctl(state.epoll.get(), EPOLL_CTL_ADD, descriptor, &event) != 0) {
        setLastErrorFromErrno(errno);
        state.handlers.erase(watchId);
        return 0;
    }
    return watchId;
}

void DescriptorWatcher::remove(std::uint64_t watchId, int descriptor)
{
    Watcher& state = watcher();
    std::lock_guard guard(state.mutex);
    // For an unknown id the descriptor is left alone: its number may by then belong to another
    // file.
    if (state.handlers.erase(watchId) == 0) return;
    epoll_ctl(state.epoll.get(), EPOLL_CTL_DEL, descriptor, nullptr);
}

}  // namespace velmora::platform

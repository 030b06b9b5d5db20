#include "power/QueueWatcher.h"

#include "kernel/DescriptorWatcher.h"
#include "kernel/WaitCore.h"
#include "power/MessageQueueObject.h"

#include <map>
#include <mutex>
#include <sys/epoll.h>

namespace velmora::platform {

namespace {

struct Watcher {
    std::mutex mutex;
    std::map<std::uint64_t, std::weak_ptr<MessageQueueObject>> watches;
};

Watcher& watcher()
{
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
    // The queue may lose its last handle here; it is released after the kernel lock was let go.
}

} // namespace

std::uint64_t QueueWatcher::watch(const std::shared_ptr<MessageQueueObject>& queue)
{
    Watcher& state = watcher();
    // Held while the watch is added, so a message reported at once waits until the watch is recorded.
    std::lock_guard guard(state.mutex);
    std::uint64_t watchId = DescriptorWatcher::add(queue->descriptor(), EPOLLIN | EPOLLET, messageArrived);
    if (watchId == 0) return 0;
    state.watches[watchId] = queue;
    return watchId;
}

void QueueWatcher::forget(std::uint64_t watchId, int descriptor)
{
    Watcher& state = watcher();
    std::lock_guard guard(state.mutex);
    DescriptorWatcher::remove(watchId, descriptor);
    state.watches.erase(watchId);
}

} // namespace velmora::platform

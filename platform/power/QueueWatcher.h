// Watches the read ends of message queues (on the kernel's descriptor watcher thread) and wakes the waits on a queue
// when a message arrives in it. Edge-triggered: each message sent wakes it once, and the wait core asks the queue
// itself whether a message is still there, so a message read meanwhile wakes nobody.
#pragma once

#include <cstdint>
#include <memory>

namespace velmora::platform {

class MessageQueueObject;

class QueueWatcher {
public:
    // The watch's id, or 0 with the last error set.
    static std::uint64_t watch(const std::shared_ptr<MessageQueueObject>& queue);
    // Ends a watch before its queue's descriptor is closed.
    static void forget(std::uint64_t watchId, int descriptor);
};

} // namespace velmora::platform

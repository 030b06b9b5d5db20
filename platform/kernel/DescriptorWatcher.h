// One thread per process that waits on descriptors with epoll and calls each watch's handler when its descriptor
// is ready. Process objects (their pidfds) and message queues (their read ends) are watched through it.
#pragma once

#include <cstdint>
#include <functional>

namespace velmora::platform {

class DescriptorWatcher {
public:
    using Handler = std::function<void(std::uint64_t watchId)>;

    // Watches the descriptor for the epoll events; the handler gets the watch's id on the watcher thread, outside
    // every lock of the watcher. Returns the watch's id, or 0 with the last error set.
    static std::uint64_t add(int descriptor, std::uint32_t events, Handler handler);
    // Ends a watch before its descriptor is closed. A handler already running may still finish.
    static void remove(std::uint64_t watchId, int descriptor);
};

}  // namespace velmora::platform

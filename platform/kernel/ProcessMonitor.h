// Watches the pidfds of all process objects (on the descriptor watcher's thread) and tells each object when its
// process ends, collecting the exit status of children (so no child stays a zombie, also when its handles were closed).
#pragma once

#include <cstdint>
#include <memory>

namespace velmora::platform {

class ProcessObject;

class ProcessMonitor {
public:
    // Watches the process until it ends. A child's object is kept alive until then, to collect its status.
    // Returns the watch's id, or 0 when it could not be watched (the last error is set).
    static std::uint64_t watch(const std::shared_ptr<ProcessObject>& process);
    // Forgets a watch whose object is being destroyed, before its descriptor is closed.
    static void forget(std::uint64_t watchId, int descriptor);
};

}  // namespace velmora::platform

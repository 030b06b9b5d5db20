// A process told apart from a later one that reuses its pid: the pid with the process's start time.
#pragma once

#include <optional>
#include <sys/types.h>

namespace velmora::platform {

struct ProcessIdentity {
    pid_t processId = 0;
    unsigned long long startTime = 0; // clock ticks after boot, from /proc/<pid>/stat

    static ProcessIdentity own();
    // The running process with that pid; none when there is none (or only its zombie).
    static std::optional<ProcessIdentity> running(pid_t processId);

    bool isRunning() const;
    bool operator==(const ProcessIdentity&) const = default;
};

} // namespace velmora::platform

// Starts a program with posix_spawn: no shell, no descriptor but the three standard ones, default signal
// handling, the environment of this process (VELMORA_DEVICE included).
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace velmora::platform {

class ProcessSpawner {
public:
    // The child's process id, or the errno value of the failure.
    struct Result {
        pid_t processId = -1;
        int error = 0;
    };
    static Result spawn(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                        const std::optional<std::filesystem::path>& workingFolder);
};

}  // namespace velmora::platform

// The file through which writers of a device's registry wake the notification threads of every process of that
// device: each committed change rewrites it, and watchers wait for that with inotify.
#pragma once

#include <filesystem>

#include "platform/types.h"

namespace velmora::platform {

class ChangeSignal {
public:
    static constexpr const char* FileName = "registry.changes";

    // Rewrites the file in the device's runtime folder with the newest change sequence.
    static void raise(const std::filesystem::path& runtimeFolder, LONGLONG sequence);
};

}  // namespace velmora::platform

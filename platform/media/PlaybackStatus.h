// The status file of the graph that was opened last ("<root>/.device/run/audio-status"), so that the device tool
// can tell from outside what the back-end plays.
#pragma once

#include "platform/dshow.h"

#include <filesystem>

namespace velmora::platform {

struct PlaybackState {
    std::filesystem::path file;
    OAFilterState state;
    LONGLONG position;
    LONG volume;
};

namespace PlaybackStatus {

// Replaces the file with the owner's state, stamped with the time of writing.
void publish(const void* owner, const PlaybackState& state);
// Removes the file when the owner wrote it last.
void clear(const void* owner);

} // namespace PlaybackStatus

} // namespace velmora::platform

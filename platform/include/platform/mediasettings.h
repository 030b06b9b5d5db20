// The device's audio setting, kept in "<root>/.device/audio": "fake" (a sink that discards the sound but still
// runs in real time) or "default" (the host's audio; also when the file is missing or unreadable).
#pragma once

#include "platform/types.h"

#include <optional>
#include <string>
#include <string_view>

namespace velmora::platform {

enum class AudioSetting { Default, Fake };

VELMORA_PLATFORM_API AudioSetting audioSetting();
VELMORA_PLATFORM_API std::optional<AudioSetting> parseAudioSetting(std::string_view text);
// False without a device root or when the file cannot be written.
VELMORA_PLATFORM_API bool storeAudioSetting(AudioSetting setting);

} // namespace velmora::platform

namespace velmora::platform {

// What the media back-end of the device plays now, as "file", "state", "position" (100-ns units, advanced to
// now while running) and "volume" (hundredths of a decibel) lines; none when nothing is open.
VELMORA_PLATFORM_API std::optional<std::string> playbackStatusText();

} // namespace velmora::platform

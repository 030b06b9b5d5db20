// velmora-device audio: where the device's sound goes, and what its media back-end plays now.
#include "device/DeviceCommand.h"
#include "platform/mediasettings.h"

#include <cstdio>
#include <optional>
#include <string>

namespace velmora::device {

namespace {

const char* const Usage
    = "  audio fake|default       play into a sink that discards the sound in real time (for tests)\n"
      "                           or into the host's audio\n"
      "  audio status             the setting, and the file the media back-end plays now: its state,\n"
      "                           position (100-ns units) and volume (hundredths of a decibel)\n";

int badRequest(const std::string& message) { return failWithUsage(message, Usage); }

// Without words the action is "status". The word is first tried as a setting, and "status" matters
// only when that finds none. Words are checked before the device, so a bad request gets the usage
// text even when no device is given. The exit code is 2 for a bad request or no device, and 1 when
// the setting cannot be stored.
int run(const CommandContext& context)
{
    const std::vector<std::string>& args = context.args;
    std::string action = args.empty() ? "status" : args[0];
    std::optional<platform::AudioSetting> setting = platform::parseAudioSetting(action);
    if (!setting && action != "status") return badRequest("unknown audio action '" + action + "'");
    if (args.size() > 1) return badRequest("audio " + action + " takes nothing more");
    if (!requireDevice(context)) return 2;
    if (setting) {
        if (platform::storeAudioSetting(*setting)) return 0;
        std::fprintf(stderr, "velmora-device: audio: cannot store the setting\n");
        return 1;
    }
    std::printf("sink %s\n", platform::audioSetting() == platform::AudioSetting::Fake ? "fake" : "default");
    std::optional<std::string> playing = platform::playbackStatusText();
    // The text goes out through fputs, not as a printf format, so a percent sign in it is printed
    // unchanged.
    std::fputs(playing ? playing->c_str() : "state closed\n", stdout);
    return 0;
}

// Constructing this static object is what enters the command in the registry; nothing else here
// refers to it.
const DeviceCommand command("audio", Usage, run);

} // namespace

} // namespace velmora::device

/*
 * Keeps the audio choice as one word in a file under the state folder; reading falls back to the
 * default, while storing reports failure.
 */
#include "platform/mediasettings.h"

#include "platform/device.h"

#include <fstream>
#include <string>

namespace velmora::platform {

namespace {

std::optional<std::filesystem::path> settingFile()
{
    std::optional<std::filesystem::path> state = stateFolder();
    if (!state) return std::nullopt;
    return *state / "audio";
}

} // namespace

std::optional<AudioSetting> parseAudioSetting(std::string_view text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.remove_suffix(1);
    if (text == "fake") return AudioSetting::Fake;
    if (text == "default") return AudioSetting::Default;
    return std::nullopt;
}

AudioSetting audioSetting()
{
    std::optional<std::filesystem::path> file = settingFile();
    if (!file) return AudioSetting::Default;
    std::ifstream in(*file);
    std::string text;
    // If the file cannot be opened, text stays empty, parses to nothing and yields Default.
    std::getline(in, text);
    return parseAudioSetting(text).value_or(AudioSetting::Default);
}

bool storeAudioSetting(AudioSetting setting)
{
    std::optional<std::filesystem::path> file = settingFile();
    if (!file) return false;
    std::error_code error;
    std::filesystem::create_directories(file->parent_path(), error);
    std::ofstream out(*file, std::ios::trunc);
    out << (setting == AudioSetting::Fake ? "fake\n" : "default\n");
    // Flushing here brings a failed open or write into the result; the ignored folder error
    // surfaces this way too.
    return static_cast<bool>(out.flush());
}

} // namespace velmora::platform

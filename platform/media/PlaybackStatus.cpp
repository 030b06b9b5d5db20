/*
 * Keeps the playback published last in a small file of key=value lines and turns it back into a
 * readable report. Writers within the process take turns through s_fileLock; the reader takes no
 * lock and relies on the rename to show it a complete file. An owner is identified by process and
 * address, so clearing leaves another owner's entry alone.
 */
#include "media/PlaybackStatus.h"

#include "platform/device.h"
#include "platform/mediasettings.h"

#include <chrono>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <unistd.h>

namespace velmora::platform {

namespace {

std::mutex s_fileLock;

std::optional<std::filesystem::path> statusFile()
{
    std::optional<std::filesystem::path> run = runtimeFolder();
    if (!run) return std::nullopt;
    return *run / "audio-status";
}

std::string ownerText(const void* owner)
{
    // The process id is needed because two processes can have objects at the same address.
    std::ostringstream text;
    text << getpid() << ':' << owner;
    return text.str();
}

// Wall-clock time, so that a reader in another process can compare it with its own.
long long nowMilliseconds()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Splits at the first equals sign, so values may contain more of them. A missing file gives an
// empty map.
std::map<std::string, std::string> readFields(const std::filesystem::path& file)
{
    std::map<std::string, std::string> fields;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        size_t equals = line.find('=');
        if (equals != std::string::npos) fields[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return fields;
}

const char* stateName(OAFilterState state)
{
    switch (state) {
    case State_Running:
        return "running";
    case State_Paused:
        return "paused";
    default:
        return "stopped";
    }
}

} // namespace

void PlaybackStatus::publish(const void* owner, const PlaybackState& state)
{
    std::optional<std::filesystem::path> file = statusFile();
    if (!file) return;
    std::lock_guard lock(s_fileLock);
    std::filesystem::path temporary = *file;
    // Lying beside the target keeps the rename on one file system; the process id keeps two
    // processes off the same temporary file.
    temporary += ".new." + std::to_string(getpid());
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << "owner=" << ownerText(owner) << "\nfile=" << state.file.string() << "\nstate=" << stateName(state.state)
            << "\nposition=" << state.position << "\nvolume=" << state.volume << "\nwritten=" << nowMilliseconds()
            << '\n';
        // When writing fails, the previous status stays in place.
        if (!out.flush()) return;
    }
    std::error_code error;
    std::filesystem::rename(temporary, *file, error);
    if (error) std::filesystem::remove(temporary, error);
}

void PlaybackStatus::clear(const void* owner)
{
    std::optional<std::filesystem::path> file = statusFile();
    if (!file) return;
    std::lock_guard lock(s_fileLock);
    std::error_code error;
    // A missing file or owner line reads as an empty text, which matches no owner.
    if (readFields(*file)["owner"] == ownerText(owner)) std::filesystem::remove(*file, error);
}

std::optional<std::string> playbackStatusText()
{
    std::optional<std::filesystem::path> file = statusFile();
    if (!file) return std::nullopt;
    std::map<std::string, std::string> fields = readFields(*file);
    if (fields.count("file") == 0) return std::nullopt;
    long long position = std::atoll(fields["position"].c_str());
    // A running position is carried forward by the time since writing: 2,500 ms adds 25,000,000
    // units of 100 ns.
    if (fields["state"] == "running")
        position += (nowMilliseconds() - std::atoll(fields["written"].c_str())) * 10000;
    std::ostringstream text;
    text << "file " << fields["file"] << "\nstate " << fields["state"] << "\nposition " << position << "\nvolume "
         << fields["volume"] << '\n';
    return text.str();
}

} // namespace velmora::platform

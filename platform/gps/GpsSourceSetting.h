// Which source feeds the GPS driver of a device: a small text file in the device's state folder.
#pragma once

#include "platform/types.h"

#include <filesystem>
#include <optional>
#include <string>

namespace velmora::platform {

// Exported for the device tool, which chooses the source.
struct VELMORA_PLATFORM_API GpsSourceSetting {
    enum class Kind { Gpsd, Replay, Fix };

    Kind kind = Kind::Gpsd;
    std::string host = "localhost"; // gpsd
    std::string port = "2947";
    std::filesystem::path file; // replay
    double speedFactor = 1.0;
    double latitude = 0; // fix
    double longitude = 0;
    double kmh = 0;
    double hdop = 1.0;

    // The file of the current device; none when no device is set.
    static std::optional<std::filesystem::path> location();
    // The setting of the current device: gpsd on this machine when none was chosen or the file is damaged.
    static GpsSourceSetting load();
    // The text as stored, so that a change can be noticed by comparing it.
    static std::string storedText();
    // Writes the setting for the current device; false when it cannot.
    bool save() const;

    std::string text() const;
    static std::optional<GpsSourceSetting> parse(const std::string& text);
    const char* kindName() const;
};

} // namespace velmora::platform

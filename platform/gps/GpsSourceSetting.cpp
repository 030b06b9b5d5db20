/*
 * Keeps the choice of GPS source as "key=value" text in the device's state folder and turns that
 * text back into a setting. save() writes what text() builds, and load() passes storedText() to
 * parse() and falls back to the default setting when parse() refuses it. The path is worked out
 * anew through location() on each load or save. text() and parse() must agree on the key names.
 */
#include "gps/GpsSourceSetting.h"

#include "platform/device.h"

#include <cmath>
#include <fstream>
#include <sstream>
#include <system_error>

namespace velmora::platform {

namespace {

constexpr const char* s_fileName = "gps-source";

// stod stops at the first character it cannot use, so the length check refuses "12km". It also
// accepts "inf" and "nan", which the isfinite check refuses. Text without a number, or one out of
// range, comes as an exception and ends as nullopt.
std::optional<double> toNumber(const std::string& text)
{
    try {
        size_t used = 0;
        double value = std::stod(text, &used);
        if (used != text.size() || !std::isfinite(value)) return std::nullopt;
        return value;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace

std::optional<std::filesystem::path> GpsSourceSetting::location()
{
    auto folder = stateFolder();
    if (!folder) return std::nullopt;
    return *folder / s_fileName;
}

std::string GpsSourceSetting::storedText()
{
    auto path = location();
    if (!path) return {};
    // A file that cannot be opened gives an empty string, the same as no device.
    std::ifstream in(*path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

GpsSourceSetting GpsSourceSetting::load()
{
    return parse(storedText()).value_or(GpsSourceSetting {});
}

bool GpsSourceSetting::save() const
{
    auto path = location();
    if (!path) return false;
    // The result of making the folder is not looked at: without the folder the write below fails
    // and save() returns false.
    std::error_code error;
    std::filesystem::create_directories(path->parent_path(), error);
    // Written aside and renamed, so that a running driver never reads half a setting.
    std::filesystem::path partial = path->string() + ".new";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out << text();
        // Flushing shows a failed open or write while the old setting is still in place. The end
        // of the block then closes the file before it is renamed.
        if (!out.flush()) return false;
    }
    std::filesystem::rename(partial, *path, error);
    return !error;
}

const char* GpsSourceSetting::kindName() const
{
    switch (kind) {
    case Kind::Replay:
        return "replay";
    case Kind::Fix:
        return "fix";
    case Kind::Gpsd:
        break;
    }
    return "gpsd";
}

// One "key=value" a line, the kind first.
std::string GpsSourceSetting::text() const
{
    std::ostringstream out;
    // 17 significant digits bring a double back unchanged; the default of six would store
    // 48.123456 as 48.1235.
    out.precision(17);
    out << "source=" << kindName() << '\n';
    // Writes the keys of the chosen kind only, so the values of the other kinds are back at their
    // defaults after a save and a load.
    switch (kind) {
    case Kind::Gpsd:
        out << "host=" << host << "\nport=" << port << '\n';
        break;
    case Kind::Replay:
        out << "file=" << file.string() << "\nspeed=" << speedFactor << '\n';
        break;
    case Kind::Fix:
        out << "latitude=" << latitude << "\nlongitude=" << longitude << "\nkmh=" << kmh << "\nhdop=" << hdop << '\n';
        break;
    }
    return out.str();
}

std::optional<GpsSourceSetting> GpsSourceSetting::parse(const std::string& text)
{
    GpsSourceSetting setting;
    std::istringstream in(text);
    std::string line;
    bool haveKind = false;
    while (std::getline(in, line)) {
        size_t equals = line.find('=');
        // The first '=' splits the line, so a value may hold more of them: "file=/a=b" gives the
        // value "/a=b".
        if (equals == std::string::npos) continue;
        std::string key = line.substr(0, equals);
        std::string value = line.substr(equals + 1);
        if (key == "source") {
            haveKind = true;
            if (value == "replay")
                setting.kind = Kind::Replay;
            else if (value == "fix")
                setting.kind = Kind::Fix;
            else if (value == "gpsd")
                setting.kind = Kind::Gpsd;
            else
                return std::nullopt;
            continue;
        }
        if (key == "host") setting.host = value;
        if (key == "port") setting.port = value;
        if (key == "file") setting.file = value;
        double* number = key == "speed" ? &setting.speedFactor
            : key == "latitude"         ? &setting.latitude
            : key == "longitude"        ? &setting.longitude
            : key == "kmh"              ? &setting.kmh
            : key == "hdop"             ? &setting.hdop
                                        : nullptr;
        // Unknown keys are skipped, as are the text keys handled above, which match no number.
        if (number == nullptr) continue;
        auto parsed = toNumber(value);
        // One damaged number rejects the whole text, even if the chosen kind does not use it.
        if (!parsed) return std::nullopt;
        *number = *parsed;
    }
    // Empty text has no kind and is refused here, which is how load() gets to the default when
    // nothing is stored.
    if (!haveKind || setting.speedFactor <= 0) return std::nullopt;
    return setting;
}

} // namespace velmora::platform

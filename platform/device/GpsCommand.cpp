// velmora-device gps: chooses where the device's GPS driver takes its fixes from, and watches the fixes as the
// system sees them.
#include "device/DeviceCommand.h"
#include "platform/gps/GpsSourceSetting.h"
#include "platform/gpsapi.h"
#include "platform/kernel.h"

#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

namespace velmora::device {

namespace {

using platform::GpsSourceSetting;

const char* const Usage
    = "  gps replay FILE [--speed FACTOR]\n"
      "                           play an NMEA 0183 log at the pace of its time stamps, FACTOR times faster\n"
      "  gps gpsd [HOST:PORT]     take fixes from gpsd (default localhost:2947)\n"
      "  gps fix LAT LON [--kmh V] [--hdop H]\n"
      "                           one fixed position, repeated every second\n"
      "  gps watch [SECONDS]      print each fix for SECONDS (default 10): valid-field mask, latitude,\n"
      "                           longitude, speed in knots, HDOP\n";

// One day in seconds. The limit also keeps the wait in watch within a DWORD: 86400 seconds are
// 86,400,000 milliseconds, and a DWORD holds about 4.29 billion.
constexpr double s_longestWatch = 86400;

int badRequest(const std::string& message) { return failWithUsage(message, Usage); }

// Accepts only text that is entirely one finite number. stod stops quietly at trailing text, so
// the used length refuses "12km"; it also accepts "inf" and "nan", which isfinite refuses. Text
// without a number, or one out of range, makes it throw, and that becomes an empty result.
std::optional<double> number(const std::string& text)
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

int save(const GpsSourceSetting& setting)
{
    if (setting.save()) return 0;
    std::fprintf(stderr, "velmora-device: gps: cannot store the source in the device's state folder\n");
    return 1;
}

// Takes either a file alone or a file with --speed and its factor. Without the option the speed
// factor keeps the default of GpsSourceSetting.
int chooseReplay(const std::vector<std::string>& args)
{
    GpsSourceSetting setting;
    setting.kind = GpsSourceSetting::Kind::Replay;
    if (args.size() != 2 && args.size() != 4) return badRequest("gps replay needs a file");
    if (args.size() == 4) {
        auto factor = number(args[3]);
        if (args[2] != "--speed" || !factor || *factor <= 0 || *factor > 10000)
            return badRequest("gps replay: --speed needs a factor above 0 and at most 10000");
        setting.speedFactor = *factor;
    }
    std::error_code error;
    // The path is stored absolute because the setting outlives this command: a relative "trip.log"
    // would depend on the current folder of whichever process reads it later.
    setting.file = std::filesystem::absolute(args[1], error);
    if (error || !std::filesystem::is_regular_file(setting.file, error))
        return badRequest("gps replay: no such file '" + args[1] + "'");
    return save(setting);
}

int chooseGpsd(const std::vector<std::string>& args)
{
    GpsSourceSetting setting;
    setting.kind = GpsSourceSetting::Kind::Gpsd;
    if (args.size() > 2) return badRequest("gps gpsd takes at most HOST:PORT");
    if (args.size() == 2) {
        // Splitting at the last colon allows colons in the host: "::1:2947" gives host "::1" and
        // port "2947". An empty host or port is refused, but the port is kept as text and not
        // checked to be a number.
        size_t colon = args[1].rfind(':');
        if (colon == std::string::npos || colon == 0 || colon + 1 == args[1].size())
            return badRequest("gps gpsd: '" + args[1] + "' is not HOST:PORT");
        setting.host = args[1].substr(0, colon);
        setting.port = args[1].substr(colon + 1);
    }
    return save(setting);
}

int chooseFix(const std::vector<std::string>& args)
{
    GpsSourceSetting setting;
    setting.kind = GpsSourceSetting::Kind::Fix;
    // "fix LAT LON" makes three words and each option adds two, so a valid count is odd. An even
    // count means an option lacks its value, and refusing it here keeps args[i + 1] in range in
    // the loop below.
    if (args.size() < 3 || args.size() % 2 == 0) return badRequest("gps fix needs LAT LON [--kmh V] [--hdop H]");
    auto latitude = number(args[1]);
    auto longitude = number(args[2]);
    if (!latitude || !longitude || std::fabs(*latitude) > 90 || std::fabs(*longitude) > 180)
        return badRequest("gps fix: latitude must lie within -90..90 and longitude within -180..180");
    setting.latitude = *latitude;
    setting.longitude = *longitude;
    for (size_t i = 3; i < args.size(); i += 2) {
        auto value = number(args[i + 1]);
        // An unknown option, a value that is no number and a value out of range all end in the
        // same message. A speed of 0 is allowed, but an HDOP must be above 0. When an option is
        // repeated, the last value counts.
        if (args[i] == "--kmh" && value && *value >= 0 && *value < 2000)
            setting.kmh = *value;
        else if (args[i] == "--hdop" && value && *value > 0 && *value < 100)
            setting.hdop = *value;
        else
            return badRequest("gps fix: bad option '" + args[i] + " " + args[i + 1] + "'");
    }
    return save(setting);
}

// Kernel events, closed with the object.
class EventHandle {
public:
    // Makes an auto-reset event that starts unsignalled: a wait that returns for it also resets
    // it, so one signal wakes the loop once. If creation fails the handle is null, which the user
    // of the object must check through get().
    EventHandle()
        : m_handle(CreateEventW(nullptr, FALSE, FALSE, nullptr))
    {
    }
    ~EventHandle()
    {
        if (m_handle != nullptr) CloseHandle(m_handle);
    }
    // A copy would close the same handle a second time, so copying is ruled out.
    EventHandle(const EventHandle&) = delete;
    EventHandle& operator=(const EventHandle&) = delete;
    HANDLE get() const { return m_handle; }

private:
    HANDLE m_handle;
};

// Owns an open connection to the GPS driver, which signals the two events passed in. The events
// are not owned here and must outlive this object. A failed open leaves a null handle, which is
// then not closed.
class GpsDevice {
public:
    GpsDevice(HANDLE newLocation, HANDLE deviceState)
        : m_handle(GPSOpenDevice(newLocation, deviceState, nullptr, 0))
    {
    }
    ~GpsDevice()
    {
        if (m_handle != nullptr) GPSCloseDevice(m_handle);
    }
    GpsDevice(const GpsDevice&) = delete;
    GpsDevice& operator=(const GpsDevice&) = delete;
    HANDLE get() const { return m_handle; }

private:
    HANDLE m_handle;
};

void printPosition(HANDLE device)
{
    GPS_POSITION position {};
    // The driver interface uses the version and size to tell which layout the caller has, so both
    // must be set before the call.
    position.dwVersion = GPS_VERSION_1;
    position.dwSize = sizeof(position);
    // When no position can be had, nothing is printed and the watch goes on.
    if (GPSGetPosition(device, &position, 0, 0) != ERROR_SUCCESS) return;
    // The mask comes first because it tells which of the following values are valid; a value whose
    // bit is not set means nothing.
    std::printf("0x%08" PRIx32 " %.6f %.6f %.2f %.2f\n", position.dwValidFields, position.dblLatitude,
        position.dblLongitude, static_cast<double>(position.flSpeed),
        static_cast<double>(position.flHorizontalDilutionOfPrecision));
    // Shows each fix at once even when the output goes to a pipe or file, where it would otherwise
    // wait in the buffer.
    std::fflush(stdout);
}

// Prints fixes until the time is up and then returns 0, even if none arrived. All words are
// checked before events are made or the driver is opened.
int watch(const std::vector<std::string>& args)
{
    if (args.size() > 2) return badRequest("gps watch takes at most a number of seconds");
    double seconds = 10;
    if (args.size() == 2) {
        auto value = number(args[1]);
        if (!value || *value <= 0 || *value > s_longestWatch)
            return badRequest("gps watch: seconds must be above 0 and at most 86400");
        seconds = *value;
    }
    // The events are declared before the device because locals are destroyed in reverse order: the
    // driver is closed first, while the events it signals still exist.
    EventHandle newLocation;
    EventHandle deviceState;
    if (newLocation.get() == nullptr || deviceState.get() == nullptr) return fail("gps watch: cannot make events");
    GpsDevice device(newLocation.get(), deviceState.get());
    if (device.get() == nullptr) return fail("gps watch: cannot open the GPS driver");

    // The steady clock does not jump when the wall time is changed, so the watch keeps its length.
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    HANDLE events[] = { newLocation.get(), deviceState.get() };
    for (;;) {
        // Worked out anew in each round, so frequent signals do not prolong the watch. The cast
        // drops fractions, so less than one millisecond left counts as finished.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) return 0;
        // FALSE means that either event ends the wait. WAIT_OBJECT_0 stands for the first in the
        // array, the new location, so the order of the array matters. A change of device state
        // only starts another round, and after a timeout the check above ends the loop.
        DWORD result = WaitForMultipleObjects(2, events, FALSE, static_cast<DWORD>(left.count()));
        if (result == WAIT_OBJECT_0) printPosition(device.get());
    }
}

// Without words the action is empty and fails the check like an unknown one. Only the action's
// name is checked before the device; each action's function checks its remaining words afterwards.
int run(const CommandContext& context)
{
    const std::vector<std::string>& args = context.args;
    std::string action = args.empty() ? "" : args[0];
    if (action != "replay" && action != "gpsd" && action != "fix" && action != "watch")
        return badRequest("gps needs replay, gpsd, fix or watch");
    if (!requireDevice(context)) return 2;
    if (action == "replay") return chooseReplay(args);
    if (action == "gpsd") return chooseGpsd(args);
    if (action == "fix") return chooseFix(args);
    return watch(args);
}

const DeviceCommand command("gps", Usage, run);

} // namespace

} // namespace velmora::device

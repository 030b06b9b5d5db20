// velmora-device power: the device's backlight and external power as the user and the car change them, its idle
// time-outs, and what the running programs hold of its power management.
#include "device/DeviceCommand.h"
#include "platform/kernel.h"
#include "platform/power.h"
#include "platform/utf.h"

#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <optional>
#include <string>

namespace velmora::device {

namespace {

// The 86400 here and in the message for bad time-outs is written out by hand, whereas seconds()
// checks against platform::maximumIdleTimeout; the three have to agree.
const char* const Usage
    = "  power [status]           the backlight, external power, system power state, idle time-outs,\n"
      "                           idle timer resets, and the power requirements and notification\n"
      "                           requests that running programs hold\n"
      "  power backlight on|off   turn the backlight on or off, as the power key does\n"
      "  power ac on|off          connect or remove external power\n"
      "  power timeouts BATTERY EXTERNAL WAKEUP\n"
      "                           the idle time-outs in seconds (0: never, at most 86400)\n";

int badRequest(const std::string& message) { return failWithUsage(message, Usage); }

// Accepts exactly these lower-case words, so "ON" or "1" gives no value.
std::optional<bool> onOff(const std::string& text)
{
    if (text == "on") return true;
    if (text == "off") return false;
    return std::nullopt;
}

// The target is unsigned, so from_chars refuses a minus sign. 0 is a valid result and means that
// the time-out never runs out.
std::optional<DWORD> seconds(const std::string& text)
{
    DWORD value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value > platform::maximumIdleTimeout)
        return std::nullopt;
    return value;
}

// Reads the thread's last error, so it has to be called right after the platform call that failed,
// with nothing between that could change the error.
int done(bool succeeded, const char* what)
{
    if (succeeded) return 0;
    std::fprintf(stderr, "velmora-device: power: cannot %s (error %" PRIu32 ")\n", what, GetLastError());
    return 1;
}

// Prints the count even when it is zero, so an empty list still shows as a line of its own.
void printClaims(const char* title, const std::vector<platform::DevicePowerClaim>& claims)
{
    std::printf("%s: %zu\n", title, claims.size());
    for (const platform::DevicePowerClaim& claim : claims)
        std::printf("  %s held by process %" PRIu32 " (%s)\n", platform::toUtf8(claim.what).c_str(), claim.processId,
            claim.program.c_str());
}

int printStatus()
{
    std::optional<platform::DevicePowerStatus> status = platform::devicePowerStatus();
    if (!status) return done(false, "read the power state");
    std::printf("backlight: %s\n", status->backlightOn ? "on" : "off");
    std::printf("external power: %s\n", status->externalPower ? "on" : "off");
    std::printf("system power state: %s (flags 0x%08" PRIx32 ")\n", platform::toUtf8(status->stateName).c_str(),
        status->stateFlags);
    std::printf("idle time-outs: battery %" PRIu32 " s, external power %" PRIu32 " s, wake-up %" PRIu32 " s\n",
        status->batteryIdleTimeout, status->externalIdleTimeout, status->wakeUpIdleTimeout);
    // The cast makes the argument match %llu whatever integer type the counter has.
    std::printf("idle timer resets: %llu, last at tick %" PRIu32 "\n",
        static_cast<unsigned long long>(status->idleTimerResets), status->lastIdleTimerResetTick);
    printClaims("power requirements", status->requirements);
    printClaims("power notification requests", status->notificationRequests);
    return 0;
}

// Checks the arguments of the chosen action in full before asking for the device, so a bad request
// changes nothing. The actions below can then use their values without further tests.
int run(const CommandContext& context)
{
    const std::vector<std::string>& args = context.args;
    // No argument at all means status.
    std::string action = args.empty() ? "status" : args[0];
    if (action != "status" && action != "backlight" && action != "ac" && action != "timeouts")
        return badRequest("unknown power action '" + action + "'");
    if (action == "status" && args.size() > 1) return badRequest("power status takes nothing more");
    // The count is tested first, so args[1] is read only when it exists.
    if ((action == "backlight" || action == "ac") && (args.size() != 2 || !onOff(args[1])))
        return badRequest("power " + action + " needs on or off");
    std::optional<DWORD> battery, external, wakeUp;
    if (action == "timeouts") {
        // Each assignment is tested for holding a value, not for being non-zero, so 0 passes.
        // Evaluation stops at the first bad number; getting past this condition means that all
        // three are set.
        if (args.size() != 4 || !(battery = seconds(args[1])) || !(external = seconds(args[2]))
            || !(wakeUp = seconds(args[3])))
            return badRequest("power timeouts needs three numbers of seconds, each at most 86400");
    }
    if (!requireDevice(context)) return 2;
    // onOff() can be dereferenced here because the same text was accepted above.
    if (action == "backlight") return done(platform::setDeviceBacklight(*onOff(args[1])), "change the backlight");
    if (action == "ac") return done(platform::setDeviceExternalPower(*onOff(args[1])), "change the external power");
    if (action == "timeouts")
        return done(platform::setDeviceIdleTimeouts(*battery, *external, *wakeUp), "store the idle time-outs");
    // Only status is left at this point.
    return printStatus();
}

const DeviceCommand command("power", Usage, run);

} // namespace

} // namespace velmora::device

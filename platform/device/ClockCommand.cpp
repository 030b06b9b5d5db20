// velmora-device clock: show or move the wall time and tick count that every process of the device sees.
#include "device/DeviceCommand.h"
#include "device/IsoTime.h"
#include "platform/kernel.h"
#include "platform/time.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace velmora::device {

namespace {

// Gives the time to the millisecond without a zone mark, because it serves both local time and
// UTC; printStatus adds the Z for UTC.
std::string isoText(const SYSTEMTIME& time)
{
    char text[64];
    std::snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02u.%03u", time.wYear, time.wMonth, time.wDay,
        time.wHour, time.wMinute, time.wSecond, time.wMilliseconds);
    return text;
}

// The clocks are read one after the other, so the local and UTC lines may differ by a few
// milliseconds beyond the zone's offset.
int printStatus()
{
    SYSTEMTIME local;
    SYSTEMTIME utc;
    GetLocalTime(&local);
    GetSystemTime(&utc);
    DWORD tick = GetTickCount();
    velmora::platform::DeviceClockOffsets offsets = velmora::platform::deviceClockOffsets();
    std::printf("local %s\nutc   %sZ\ntick  %" PRIu32 "\nwall offset %" PRId64 " ms\ntick offset %" PRId64 " ms\n",
        isoText(local).c_str(), isoText(utc).c_str(), tick, offsets.wallMilliseconds, offsets.tickMilliseconds);
    return 0;
}

// After a successful change the new state of the clock is printed, so set, advance and reset show
// their effect at once.
int done(bool succeeded)
{
    if (succeeded) return printStatus();
    std::fprintf(stderr, "velmora-device: cannot change the device clock (error %" PRIu32 ")\n", GetLastError());
    return 1;
}

// Each action is matched together with its word count, so a known action with too many or too few
// words falls through to the usage line at the end, just as an unknown one does.
int runClock(const CommandContext& context)
{
    if (!requireDevice(context)) return 2;
    const std::vector<std::string>& args = context.args;
    std::string action = args.empty() ? "status" : args[0];
    if (action == "status" && args.size() <= 1) return printStatus();
    if (action == "reset" && args.size() == 1) return done(velmora::platform::resetDeviceClock());
    if (action == "set" && args.size() == 2) {
        // The result is UTC whatever form was typed: 04:30:00+02:00 stands for 02:30 UTC.
        std::optional<FILETIME> utc = parseIsoTimeAsUtc(args[1]);
        if (!utc)
            return fail("clock set: '" + args[1] + "' is not a time like 2026-06-21T04:30:00 (or with Z or +02:00)");
        return done(velmora::platform::setDeviceTime(*utc));
    }
    if (action == "advance" && args.size() == 2) {
        const std::string& text = args[1];
        char* end = nullptr;
        // strtoull sets errno on overflow but does not clear it on success, so an old ERANGE would
        // make a good number look too large.
        errno = 0;
        unsigned long long milliseconds = std::strtoull(text.c_str(), &end, 10);
        // The first character must be a digit because strtoull itself skips blanks and accepts a
        // sign, turning "-1" into a huge value. The end test refuses trailing text such as "5s",
        // and ERANGE refuses numbers beyond 64 bits.
        if (text.empty() || text[0] < '0' || text[0] > '9' || *end != '\0' || errno == ERANGE)
            return fail("clock advance: '" + text + "' is not a number of milliseconds");
        return done(velmora::platform::advanceDeviceClock(milliseconds));
    }
    return fail("usage: velmora-device clock [status] | set ISO-TIME | advance MS | reset");
}

const DeviceCommand clockCommand("clock",
    "  clock [status]           the device's local time, UTC and tick count\n"
    "  clock set ISO-TIME       set the device time (2026-06-21T04:30:00 local, or with Z "
    "or +02:00);\n"
    "                           a later time moves the tick count forward as well\n"
    "  clock advance MS         move the device time and tick count forward\n"
    "  clock reset              back to the real time (tick counts never go back)\n",
    runClock);

} // namespace

} // namespace velmora::device

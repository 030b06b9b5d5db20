// velmora-device bt: the device's Bluetooth as a paired car kit changes it: the state flags, the paired stereo-audio
// and hands-free devices, whether they answer service lookups, and remote-control keys.
#include "device/DeviceCommand.h"
#include "platform/bluetooth.h"
#include "platform/kernel.h"
#include "platform/utf.h"

#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <optional>
#include <string>

namespace velmora::device {

namespace {

const char* const Usage
    = "  bt state FLAGS           the Bluetooth state flags (0x1 on, 0x4 stereo audio, 0x10 or 0x20 hands-free)\n"
      "  bt a2dp ADDR NAME|none   the paired stereo-audio device (ADDR 00:11:22:aa:bb:cc), or none\n"
      "  bt gateway ADDR NAME|none\n"
      "                           the paired hands-free audio gateway, or none\n"
      "  bt reachable ADDR yes|no whether the device answers service lookups (set it before the state)\n"
      "  bt key KEY               a remote-control key: volume-up, volume-down, mute, play, stop, pause,\n"
      "                           record, rewind, fast-forward, eject, forward, backward, or its code\n";

struct KeyName {
    const char* name;
    WORD code;
};

// The codes run from 65 to 76 without a gap. Names are compared exactly, so "Play" does not match
// "play".
const KeyName kKeys[] = { { "volume-up", 65 }, { "volume-down", 66 }, { "mute", 67 }, { "play", 68 }, { "stop", 69 },
    { "pause", 70 }, { "record", 71 }, { "rewind", 72 }, { "fast-forward", 73 }, { "eject", 74 }, { "forward", 75 },
    { "backward", 76 } };

int badRequest(const std::string& message) { return failWithUsage(message, Usage); }

// Turns a platform call's result into the exit code, 0 or 1. The call has already run as the
// argument, so the last error is read first thing, before printing could change it.
int done(bool succeeded, const char* what)
{
    if (succeeded) return 0;
    DWORD error = GetLastError();
    const char* reason = error == ERROR_DEVICE_NOT_AVAILABLE ? ": nothing reads the remote-control keys" : "";
    std::fprintf(stderr, "velmora-device: bt: cannot %s%s (error %" PRIu32 ")\n", what, reason, error);
    return 1;
}

// Decimal, or hexadecimal with 0x.
template <class Number> std::optional<Number> number(const std::string& text)
{
    // from_chars does not accept a 0x prefix, so it is skipped here and only selects the base:
    // "0x10" gives 16 and "10" gives 10.
    bool hex = text.starts_with("0x") || text.starts_with("0X");
    const char* start = text.data() + (hex ? 2 : 0);
    const char* end = text.data() + text.size();
    Number value {};
    auto [stop, error] = std::from_chars(start, end, value, hex ? 16 : 10);
    // The whole text must be one number that fits the type. Empty text and a bare "0x" leave start
    // equal to end, "12ab" stops before the end, and 70000 is out of range for a WORD. A minus
    // sign is refused too, as both types used here are unsigned.
    if (start == end || error != std::errc() || stop != end) return std::nullopt;
    return value;
}

// Names are tried first, then numbers, so "play", "68" and "0x44" all give 68. A number need not
// be in the table: whatever fits a WORD is accepted.
std::optional<WORD> keyCode(const std::string& text)
{
    for (const KeyName& key : kKeys)
        if (text == key.name) return key.code;
    return number<WORD>(text);
}

// Expects two or three words, which run has checked. "bt a2dp none" and "bt a2dp ADDR none" both
// remove the device, so a device cannot be given the name "none". In the longer form the address
// must still be valid, although the removal does not use it.
int setDevice(platform::BluetoothProfile profile, const std::vector<std::string>& args)
{
    if (args.size() == 2 && args[1] == "none") return done(platform::setBluetoothDevice(profile, std::nullopt), "remove the device");
    std::optional<BT_ADDR> address = args.size() == 3 ? platform::parseBluetoothAddress(args[1]) : std::nullopt;
    // The address stays empty unless there are three words, so getting past this line also
    // guarantees that args[2] exists below. An all-zero address parses but is refused.
    if (!address || *address == 0) return badRequest("bt " + args[0] + " needs an address like 00:11:22:aa:bb:cc and a name or none");
    if (args[2] == "none") return done(platform::setBluetoothDevice(profile, std::nullopt), "remove the device");
    return done(platform::setBluetoothDevice(profile, platform::BluetoothDevice { *address, platform::fromUtf8(args[2]) }),
        "set the device");
}

// Checks the words before it looks for the device, then does the work. The parsed values are kept
// in optionals, which the later steps read without testing, because each action's own check has
// filled the one it needs.
int run(const CommandContext& context)
{
    const std::vector<std::string>& args = context.args;
    if (args.empty()) return badRequest("bt needs an action");
    const std::string& action = args[0];
    if (action != "state" && action != "a2dp" && action != "gateway" && action != "reachable" && action != "key")
        return badRequest("unknown bt action '" + action + "'");
    std::optional<DWORD> flags;
    std::optional<WORD> code;
    std::optional<BT_ADDR> address;
    // The count is tested first, so args[1] is read only when it exists. The assignment inside the
    // condition keeps the parsed flags for the call below; the next two checks work the same way.
    if (action == "state" && (args.size() != 2 || !(flags = number<DWORD>(args[1]))))
        return badRequest("bt state needs the flags as a number");
    if (action == "key" && (args.size() != 2 || !(code = keyCode(args[1]))))
        return badRequest("bt key needs a key name or code");
    if (action == "reachable"
        && (args.size() != 3 || !(address = platform::parseBluetoothAddress(args[1])) || *address == 0
            || (args[2] != "yes" && args[2] != "no")))
        return badRequest("bt reachable needs an address and yes or no");
    // Only the number of words is checked here. setDevice checks the address later, so with these
    // two actions a missing device is reported before a bad address.
    if ((action == "a2dp" || action == "gateway") && args.size() != 2 && args.size() != 3)
        return badRequest("bt " + action + " needs an address and a name, or none");
    if (!requireDevice(context)) return 2;
    if (action == "state") return done(platform::setBluetoothState(*flags), "set the state");
    if (action == "key") return done(platform::sendBluetoothRemoteKey(*code), "send the key");
    // The check above let only "yes" or "no" through, so comparing with "yes" is enough.
    if (action == "reachable") return done(platform::setBluetoothReachable(*address, args[2] == "yes"), "store it");
    return setDevice(action == "a2dp" ? platform::BluetoothProfile::StereoAudio : platform::BluetoothProfile::AudioGateway,
        args);
}

const DeviceCommand command("bt", Usage, run);

} // namespace

} // namespace velmora::device

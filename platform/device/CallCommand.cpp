// velmora-device call: calls coming in, answered, missed and ended as the phone's network reports them, past calls
// for the call log, and the call log itself.
#include "device/DeviceCommand.h"
#include "device/IsoTime.h"
#include "platform/kernel.h"
#include "platform/phone.h"
#include "platform/time.h"
#include "platform/utf.h"

#include <cinttypes>
#include <cstdio>
#include <map>
#include <optional>
#include <string>

namespace velmora::device {

namespace {

const char* const Usage
    = "  call incoming NUMBER [--name NAME]\n"
      "                           a call comes in and rings\n"
      "  call answer              the ringing call is taken, or the placed call is picked up\n"
      "  call end                 the call ends (one still ringing counts as missed)\n"
      "  call miss                the caller gives up while it rings: a missed call\n"
      "  call add --kind missed|incoming|outgoing --number NUMBER [--name NAME] --time ISO-TIME\n"
      "                           add a past call to the call log (time local, or with Z or +02:00)\n"
      "  call log                 the call log, newest first: UTC time, kind, number, name\n";

// The position is the kind's value: addRecord casts the index to IOM and printLog indexes with the
// record's kind. The order must therefore match the values 0, 1 and 2 of that type.
const char* const kKindNames[] = { "missed", "incoming", "outgoing" };

int badRequest(const std::string& message) { return failWithUsage(message, Usage); }

// The last error is read before anything is printed, since printing might change it. Two errors
// get a reason in words; others show only their number.
int done(bool succeeded, const char* what)
{
    if (succeeded) return 0;
    DWORD error = GetLastError();
    const char* reason = error == ERROR_BUSY ? ": a call is going on"
        : error == ERROR_INVALID_STATE       ? ": there is no such call"
                                             : "";
    std::fprintf(stderr, "velmora-device: call: cannot %s%s (error %" PRIu32 ")\n", what, reason, error);
    return 1;
}

// "--name X" pairs after the first words; none when a word is not a known option or has no value.
std::optional<std::map<std::string, std::string>> options(
    const std::vector<std::string>& args, size_t first, std::initializer_list<const char*> known)
{
    // Words are taken in pairs starting at first. For "incoming 123 --name Ann" and first 2, the
    // loop sees "--name" at index 2 and stores "Ann" from index 3. When there are no words from
    // first on, the result is an empty map, not a failure.
    std::map<std::string, std::string> values;
    for (size_t index = first; index < args.size(); index += 2) {
        bool isKnown = false;
        for (const char* option : known)
            isKnown = isKnown || args[index] == option;
        // An option given twice is refused as well. A value is not examined, so in "--name --time"
        // the word "--time" becomes the name.
        if (!isKnown || index + 1 >= args.size() || values.count(args[index])) return std::nullopt;
        values[args[index]] = args[index + 1];
    }
    return values;
}

// Formats the time as UTC to the second, dropping the milliseconds. The fields start at zero, so
// none is read uninitialized.
std::string utcText(const FILETIME& time)
{
    SYSTEMTIME fields {};
    FileTimeToSystemTime(&time, &fields);
    char text[64];
    std::snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02uZ", fields.wYear, fields.wMonth, fields.wDay,
        fields.wHour, fields.wMinute, fields.wSecond);
    return text;
}

int printLog()
{
    std::optional<std::vector<platform::CallLogRecord>> records = platform::listCallLog();
    // A log that cannot be read is an error with exit code 1, while an empty one prints nothing
    // and returns 0.
    if (!records) return done(false, "read the call log");
    for (const platform::CallLogRecord& record : *records) {
        std::string line = utcText(record.start) + "  " + kKindNames[record.kind] + "  "
            + platform::toUtf8(record.number);
        // A record without a name ends after the number, so its line has three columns instead of
        // four.
        if (!record.name.empty()) line += "  " + platform::toUtf8(record.name);
        std::printf("%s\n", line.c_str());
    }
    return 0;
}

// Runs after the device check, so mistakes in these words are reported only once a device is
// found. The options start at index 1, right behind "add".
int addRecord(const std::vector<std::string>& args)
{
    auto given = options(args, 1, { "--kind", "--number", "--name", "--time" });
    // These counts also protect the [] lookups below, which would otherwise add an empty entry for
    // a missing option. --name may be left out and gets its own count further down.
    if (!given || !given->count("--kind") || !given->count("--number") || !given->count("--time"))
        return badRequest("call add needs --kind, --number and --time");
    std::optional<IOM> kind;
    // The index of the matching name becomes the kind: "incoming" is at 1, so it gives the value
    // 1. An unknown word matches nothing and leaves the kind empty.
    for (int index = 0; index < 3; ++index)
        if ((*given)["--kind"] == kKindNames[index]) kind = static_cast<IOM>(index);
    if (!kind) return badRequest("call add: the kind is missed, incoming or outgoing");
    std::wstring number = platform::fromUtf8((*given)["--number"]);
    if (!platform::isDialableNumber(number)) return badRequest("call add: '" + (*given)["--number"] + "' is no number");
    std::optional<FILETIME> start = parseIsoTimeAsUtc((*given)["--time"]);
    if (!start) return badRequest("call add: '" + (*given)["--time"] + "' is not a time like 2026-06-21T04:30:00");
    std::wstring name = given->count("--name") ? platform::fromUtf8((*given)["--name"]) : L"";
    // The single time given fills both time fields of the record.
    return done(platform::addCallLogRecord({ *kind, number, name, *start, *start }), "add the call");
}

// Checks the words of each action except "add" before looking for the device, then carries the
// action out. "add" is passed on whole, because addRecord checks its own words.
int run(const CommandContext& context)
{
    const std::vector<std::string>& args = context.args;
    if (args.empty()) return badRequest("call needs an action");
    const std::string& action = args[0];
    bool bare = args.size() == 1;
    if ((action == "answer" || action == "end" || action == "miss" || action == "log") && !bare)
        return badRequest("call " + action + " takes nothing more");
    if (action == "incoming") {
        auto given = options(args, 2, { "--name" });
        // The count is needed besides the options: with "incoming" alone there is nothing to parse
        // from index 2, so options succeeds with an empty map although the number is missing.
        if (args.size() < 2 || !given) return badRequest("call incoming needs a NUMBER and maybe --name NAME");
        if (!platform::isDialableNumber(platform::fromUtf8(args[1])))
            return badRequest("call incoming: '" + args[1] + "' is no number");
    } else if (action != "answer" && action != "end" && action != "miss" && action != "log" && action != "add") {
        return badRequest("unknown call action '" + action + "'");
    }
    if (!requireDevice(context)) return 2;
    if (action == "incoming") {
        // The same words were parsed successfully above, so this result is not empty and can be
        // used without a test.
        auto given = options(args, 2, { "--name" });
        std::wstring name = given->count("--name") ? platform::fromUtf8((*given)["--name"]) : L"";
        return done(platform::ringIncomingCall(platform::fromUtf8(args[1]), name), "ring");
    }
    if (action == "answer") return done(platform::answerCall(), "answer");
    if (action == "end") return done(platform::endCall(), "end the call");
    if (action == "miss") return done(platform::missCall(), "miss the call");
    if (action == "add") return addRecord(args);
    // Only "log" is left at this point, since unknown actions were refused above.
    return printLog();
}

const DeviceCommand command("call", Usage, run);

} // namespace

} // namespace velmora::device

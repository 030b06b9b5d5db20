// velmora-device contacts: fills the device's contacts store from address-book exports and shows what it holds.
#include "device/DeviceCommand.h"
#include "platform/kernel.h"
#include "platform/pimstore.h"

#include <cstdio>
#include <string>
#include <vector>

namespace velmora::device {

namespace {

const char* const Usage = "  contacts import FILE...   add the vCards (2.1, 3.0, 4.0) of the files to the contacts\n"
                          "  contacts list             one line per contact: object id, names and numbers\n";

int badRequest(const std::string& message) { return failWithUsage(message, Usage); }

// A file that fails is reported and counted, and the remaining files are still tried. The exit
// code is 1 if at least one failed, even when others were imported.
int importFiles(const std::vector<std::string>& files)
{
    int failures = 0;
    for (const std::string& file : files) {
        // Declared inside the loop so that each file starts with a fresh count and no messages
        // from the file before.
        platform::ContactImportResult result;
        if (!platform::importContacts(file, &result)) {
            std::fprintf(stderr, "velmora-device: %s: cannot import (error %lu)\n", file.c_str(),
                static_cast<unsigned long>(GetLastError()));
            ++failures;
            continue;
        }
        // A successful import can still have messages. They go to standard error, which leaves
        // only the count lines on standard output.
        for (const std::string& message : result.messages)
            std::fprintf(stderr, "velmora-device: %s: %s\n", file.c_str(), message.c_str());
        std::printf("%s: %d contacts imported\n", file.c_str(), result.imported);
    }
    return failures == 0 ? 0 : 1;
}

// An empty value adds neither label nor spaces, so a line shows only the numbers a contact has. A
// mobile number 555 adds two spaces and then "mobile 555".
void appendField(std::string* line, const char* label, const std::string& value)
{
    if (value.empty()) return;
    *line += "  ";
    *line += label;
    *line += ' ';
    *line += value;
}

std::string nameOf(const platform::ContactRecord& record)
{
    std::string name;
    for (const std::string* part : { &record.firstName, &record.middleName, &record.lastName }) {
        if (part->empty()) continue;
        // The space is added only between parts that have text: "Ann", "" and "Lee" give "Ann
        // Lee", and a last name alone gets no leading space.
        if (!name.empty()) name += ' ';
        name += *part;
    }
    return name;
}

// Prints the contacts in the order the store returns them. An empty store prints nothing and still
// succeeds.
int list()
{
    std::vector<platform::StoredContact> contacts;
    if (!platform::listContacts(&contacts)) {
        std::fprintf(stderr, "velmora-device: cannot read the contacts (error %lu)\n",
            static_cast<unsigned long>(GetLastError()));
        return 1;
    }
    for (const platform::StoredContact& contact : contacts) {
        const platform::ContactRecord& record = contact.record;
        // The object id comes first, so each line has an identifier even when the name is empty. A
        // full line may read "7  Ann Lee  mobile 555".
        std::string line = std::to_string(contact.oid) + "  " + nameOf(record);
        appendField(&line, "mobile", record.mobile);
        appendField(&line, "home", record.home);
        appendField(&line, "home2", record.home2);
        appendField(&line, "work", record.work);
        appendField(&line, "work2", record.work2);
        appendField(&line, "car", record.car);
        // Only the size of the picture is shown, since its bytes are not text for a terminal.
        if (!record.picture.empty()) line += "  picture " + std::to_string(record.picture.size()) + " bytes";
        std::printf("%s\n", line.c_str());
    }
    return 0;
}

// The device is checked before the words, so without one even a mistyped request reports the
// missing device.
int run(const CommandContext& context)
{
    if (!requireDevice(context)) return 2;
    const std::vector<std::string>& args = context.args;
    if (args.empty()) return badRequest("contacts needs import or list");
    if (args[0] == "import") {
        if (args.size() < 2) return badRequest("contacts import needs a file");
        // Copies the words after "import" into a list of their own. The check above ensures that
        // it holds at least one file.
        return importFiles({ args.begin() + 1, args.end() });
    }
    if (args[0] == "list" && args.size() == 1) return list();
    return badRequest("unknown contacts request: " + args[0]);
}

const DeviceCommand s_command("contacts", Usage, run);

} // namespace

} // namespace velmora::device

// velmora-device card: inserts or removes the storage card. The card is a folder at the top of the device (named
// by the device's storage profile); it appears or vanishes in one step, as inserting or removing a card would,
// so that programs watching for drives see one change.
#include "device/DeviceCommand.h"

#include <cstdio>
#include <filesystem>
#include <platform/shellnotify.h>
#include <platform/utf.h>
#include <string>
#include <system_error>
#include <unistd.h>

namespace velmora::device {

namespace {

namespace fs = std::filesystem;

const char* const Usage
    = "  card insert [DIR]        insert the storage card: its folder appears, holding a copy of DIR's\n"
      "                           content (empty without DIR)\n"
      "  card remove              remove the storage card: its folder and everything in it vanish\n";

int badRequest(const std::string& message) { return failWithUsage(message, Usage); }

// A folder of the device's hidden state, on the same file system as the card, for the one-step rename.
fs::path stagingFolder(const CommandContext& context, const char* what)
{
    return context.device / ".device" / "run" / (std::string(what) + "-" + std::to_string(getpid()));
}

int insertCard(const CommandContext& context, const fs::path& card)
{
    std::error_code error;
    if (fs::exists(fs::symlink_status(card, error))) {
        std::fprintf(stderr, "velmora-device: card: a card is already inserted (%s)\n", card.string().c_str());
        return 1;
    }
    fs::path staging = stagingFolder(context, "card-insert");
    fs::remove_all(staging, error);
    fs::create_directories(staging, error);
    if (!error && context.args.size() == 2)
        fs::copy(context.args[1], staging, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
    if (!error) fs::rename(staging, card, error);
    if (error) {
        std::error_code ignored;
        fs::remove_all(staging, ignored);
        std::fprintf(stderr, "velmora-device: card: cannot insert the card: %s\n", error.message().c_str());
        return 1;
    }
    std::printf("card inserted at %s\n", card.string().c_str());
    return 0;
}

int removeCard(const CommandContext& context, const fs::path& card)
{
    std::error_code error;
    if (!fs::is_directory(fs::symlink_status(card, error))) {
        std::fprintf(stderr, "velmora-device: card: no card is inserted\n");
        return 1;
    }
    fs::path staging = stagingFolder(context, "card-removed");
    fs::remove_all(staging, error);
    fs::rename(card, staging, error);
    if (error) {
        std::fprintf(stderr, "velmora-device: card: cannot remove the card: %s\n", error.message().c_str());
        return 1;
    }
    fs::remove_all(staging, error);
    std::printf("card removed\n");
    return 0;
}

int runCard(const CommandContext& context)
{
    if (!requireDevice(context)) return 2;
    const std::vector<std::string>& args = context.args;
    if (args.empty()) return badRequest("card: say insert or remove");
    fs::path card = context.device / platform::toUtf8(platform::storageCardFolderName());
    if (args[0] == "insert" && args.size() <= 2) {
        std::error_code error;
        if (args.size() == 2 && !fs::is_directory(args[1], error)) return badRequest("card: not a folder: " + args[1]);
        return insertCard(context, card);
    }
    if (args[0] == "remove" && args.size() == 1) return removeCard(context, card);
    return badRequest("card: unknown request");
}

const DeviceCommand s_card("card", Usage, runCard);

} // namespace

} // namespace velmora::device

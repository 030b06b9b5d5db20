// velmora-device: create a device and act on it from outside, as its user or the world would.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "device/DeviceCommand.h"

using velmora::device::CommandContext;
using velmora::device::DeviceCommand;

namespace {

void printUsage(FILE* out)
{
    std::fprintf(out, "usage: velmora-device [--device DIR] COMMAND [ARGS...]\n\n"
                      "The device defaults to $VELMORA_DEVICE. Commands:\n");
    // The list is taken from DeviceCommand::all(), so the usage text needs no table of its own
    // here.
    for (const DeviceCommand* command : DeviceCommand::all()) std::fprintf(out, "%s", command->usage());
}

}  // namespace

int main(int argc, char** argv)
{
    CommandContext context;
    int next = 1;
    // The option is recognised only before the command name; after it, "--device" is passed on as
    // an argument of the command. When given, it wins over the environment, where an empty
    // variable counts as unset.
    if (next < argc && std::strcmp(argv[next], "--device") == 0) {
        if (next + 1 >= argc) return velmora::device::fail("--device needs a folder");
        context.device = argv[next + 1];
        next += 2;
    } else if (const char* fromEnvironment = std::getenv("VELMORA_DEVICE"); fromEnvironment && *fromEnvironment) {
        context.device = fromEnvironment;
    }
    // Requested help goes to stdout with exit code 0, a missing command to stderr with 2.
    if (next >= argc || std::strcmp(argv[next], "help") == 0 || std::strcmp(argv[next], "--help") == 0) {
        printUsage(next >= argc ? stderr : stdout);
        return next >= argc ? 2 : 0;
    }
    const DeviceCommand* command = DeviceCommand::find(argv[next]);
    if (command == nullptr) {
        std::fprintf(stderr, "velmora-device: unknown command '%s'\n", argv[next]);
        printUsage(stderr);
        return 2;
    }
    for (int i = next + 1; i < argc; ++i) context.args.emplace_back(argv[i]);
    if (!context.device.empty()) {
        std::error_code error;
        std::filesystem::path absolute = std::filesystem::absolute(context.device, error);
        // If the path cannot be made absolute, it stays as given.
        if (!error) context.device = absolute.lexically_normal();
        // The variable is set before the command runs, so that code reading VELMORA_DEVICE sees
        // the same folder as context.device, also when it came from the option.
        setenv("VELMORA_DEVICE", context.device.c_str(), 1);
    }
    return command->run(context);
}

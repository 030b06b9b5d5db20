/*
 * Keeps a table from command names to command objects, filled by the objects' own constructors
 * during static initialization, and offers the error helpers the commands share. Lookup and
 * listing read the same table. It holds plain pointers, so a registered object must live as long
 * as the table is used.
 */
#include "device/DeviceCommand.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace velmora::device {

namespace {
std::map<std::string, const DeviceCommand*>& registry()
{
    // Built on the first call, so a command constructed in another source file finds the map
    // ready, whatever order the files are initialized in.
    static std::map<std::string, const DeviceCommand*> commands;
    return commands;
}
}  // namespace

DeviceCommand::DeviceCommand(const char* name, const char* usage, Run run) : m_name(name), m_usage(usage), m_run(run)
{
    // A second command with the same name replaces the first one.
    registry()[name] = this;
}

const DeviceCommand* DeviceCommand::find(const std::string& name)
{
    auto it = registry().find(name);
    return it == registry().end() ? nullptr : it->second;
}

std::vector<const DeviceCommand*> DeviceCommand::all()
{
    std::vector<const DeviceCommand*> commands;
    // The map is sorted, so the commands come out in order of name, not of registration.
    for (const auto& entry : registry()) commands.push_back(entry.second);
    return commands;
}

int fail(const std::string& message)
{
    std::fprintf(stderr, "velmora-device: %s\n", message.c_str());
    return 2;
}

int failWithUsage(const std::string& message, const char* usage)
{
    fail(message);
    std::fprintf(stderr, "usage:\n%s", usage);
    return 2;
}

bool requireDevice(const CommandContext& context)
{
    if (context.device.empty()) {
        fail("no device: give --device DIR or set VELMORA_DEVICE");
        return false;
    }
    std::error_code error;
    // With the error argument, a path that cannot be examined gives false instead of throwing.
    if (!std::filesystem::is_directory(context.device / ".device", error)) {
        fail("no device at " + context.device.string() + " (make one with: velmora-device init DIR)");
        return false;
    }
    return true;
}

}  // namespace velmora::device

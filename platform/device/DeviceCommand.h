// The commands of velmora-device. Each command lives in a file of its own and registers itself
// with a static DeviceCommand object.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace velmora::device {

struct CommandContext {
    // The device named by --device or VELMORA_DEVICE (empty when neither is given);
    // VELMORA_DEVICE is set to it while the command runs.
    std::filesystem::path device;
    std::vector<std::string> args;  // the words after the command's name
};

class DeviceCommand {
public:
    using Run = int (*)(const CommandContext& context);
    // usage: the lines printed by "velmora-device help", without the program name.
    DeviceCommand(const char* name, const char* usage, Run run);

    static const DeviceCommand* find(const std::string& name);
    static std::vector<const DeviceCommand*> all();

    const char* name() const { return m_name; }
    const char* usage() const { return m_usage; }
    int run(const CommandContext& context) const { return m_run(context); }

private:
    const char* m_name;
    const char* m_usage;
    Run m_run;
};

// Prints "velmora-device: MESSAGE" to standard error and returns the exit code for a bad request (2).
int fail(const std::string& message);
// fail, followed by the command's usage lines.
int failWithUsage(const std::string& message, const char* usage);
// A command needs a device that exists: prints a clear error and returns false otherwise.
bool requireDevice(const CommandContext& context);

}  // namespace velmora::device

// Runs the device tool on the current device and collects what it prints on both of its outputs.
#pragma once

#include <string>
#include <vector>

#include "support/TempDevice.h"

namespace velmora::test {

inline int runDeviceToolWithErrors(const std::vector<std::string>& args, std::string* out)
{
    std::vector<std::string> argv{"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>&1", VELMORA_DEVICE_TOOL};
    if (const char* root = std::getenv("VELMORA_DEVICE")) {
        argv.push_back("--device");
        argv.push_back(root);
    }
    argv.insert(argv.end(), args.begin(), args.end());
    return runProgram(argv, out);
}

}  // namespace velmora::test

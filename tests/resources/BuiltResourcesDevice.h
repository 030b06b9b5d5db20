// A throw-away device made by the device tool, so its program folder links the build's "Resources" as every
// device does; the skin and text checks read the built files through it, as the program would.
#pragma once

#include "support/TempDevice.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace velmora::test {

class BuiltResourcesDevice : public testing::Test {
protected:
    void SetUp() override;

    // The build's own "Resources" folder.
    static std::filesystem::path builtResources();
    // The device path of a file below "Resources\" given with '/' separators.
    static std::wstring devicePath(const std::string& relative);

    TempDevice m_device;
};

} // namespace velmora::test

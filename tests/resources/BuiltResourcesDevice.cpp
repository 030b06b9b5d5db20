/*
 * Prepares a device before each test and names the built files by host path and by device path.
 */
#include "BuiltResourcesDevice.h"

namespace velmora::test {

void BuiltResourcesDevice::SetUp()
{
    std::string output;
    ASSERT_EQ(runDeviceTool({ "init" }, &output), 0) << output;
}

std::filesystem::path BuiltResourcesDevice::builtResources()
{
    return std::filesystem::path(VELMORA_TEST_BIN_DIR) / "Resources";
}

std::wstring BuiltResourcesDevice::devicePath(const std::string& relative)
{
    // "numbers/0.png" ends up as "numbers\0.png" below this folder; widening char by char suits
    // ASCII names.
    std::wstring path = L"\\Program Files\\Velmora\\Resources\\";
    for (char character : relative)
        path += character == '/' ? L'\\' : static_cast<wchar_t>(character);
    return path;
}

} // namespace velmora::test

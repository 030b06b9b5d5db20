// velmora-device init: a device ready to run, its registry seed, and its links to the build.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/shell.h"
#include "support/TempDevice.h"

using velmora::test::runDeviceTool;
using velmora::test::runProgram;
using velmora::test::TempDevice;

namespace fs = std::filesystem;

namespace {

// Runs the tool's "reg get" as a separate process and gives back what it printed. Here root is a
// registry root such as HKLM, not a folder; which device is read comes from elsewhere, so the test
// sets VELMORA_DEVICE before its first call.
std::string get(const std::string& root, const std::string& key, const std::string& value, int* status = nullptr)
{
    std::string out;
    int result = runDeviceTool({"reg", "get", root, key, value}, &out);
    if (status) *status = result;
    return out;
}

TEST(InitCommand, MakesADeviceWithItsFoldersAndRegistrySeed)
{
    TempDevice device;
    // The folder does not exist yet, so init has to make it, and the space in its name shows that
    // the path survives as one argument.
    fs::path root = device.root() / "new device";
    ASSERT_EQ(runDeviceTool({"init", root.string()}), 0);
    for (const char* folder : {"Program Files/Velmora/Resources", "Program Files/Velmora/settings",
                               "My Documents/My Music", "MUSIC", "PLAYLISTS", ".device/run"})
        EXPECT_TRUE(fs::is_directory(root / folder)) << folder;
    EXPECT_TRUE(fs::is_regular_file(root / ".device/registry.db"));

    // From here on the device is the one just made, no longer the temporary folder around it; the
    // 1 replaces a value that is already set.
    setenv("VELMORA_DEVICE", root.c_str(), 1);
    struct Case {
        const char* root;
        const char* key;
        const char* value;
        const char* expected;
    };
    // The expected texts end in the line break the tool prints after a value. Numbers come out in
    // decimal and strings as they are stored.
    const Case cases[] = {
        {"HKLM", "System\\StorageManager\\Profiles\\SDMemory", "Folder", "Storage Card\n"},
        {"HKCU", "ControlPanel\\Owner", "E-mail", "driver@example.com\n"},
        {"HKLM", "System\\State\\Phone", "Status", "0\n"},
        {"HKCU", "System\\State\\Phone", "Missed Call Count", "0\n"},
        {"HKLM", "System\\State\\Battery", "Main", "0\n"},
        {"HKLM", "System\\State\\Hardware", "Bluetooth", "0\n"},
        {"HKLM", "System\\GDI\\Rotation", "SlideKey", "0\n"},
        {"HKCR", "Media Type\\Extensions\\.m4a", "Source Filter", "{938DE397-3467-4158-A4F6-1D08C58E8D36}\n"},
        {"HKLM", "Software\\Tarnwick\\DirectShow\\Extensions\\.wav", "Source Filter",
         "{938DE397-3467-4158-A4F6-1D08C58E8D36}\n"},
    };
    for (const Case& test : cases) EXPECT_EQ(get(test.root, test.key, test.value), test.expected) << test.value;
    int status = 0;
    get("HKCR", "Media Type\\Extensions\\.m4b", "Source Filter", &status);
    EXPECT_EQ(status, 1);  // left to the media engine's alias of ".m4a"

    // The same seed is read once more, now through the registry call in this process instead of
    // the tool. The 260 counts characters, not bytes.
    wchar_t email[260];
    ASSERT_EQ(RegistryGetString(HKEY_CURRENT_USER, L"ControlPanel\\Owner", L"E-mail", email, 260), S_OK);
    EXPECT_EQ(std::wstring(email), L"driver@example.com");
}

TEST(InitCommand, AgainKeepsTheRegistryAndRefreshesTheLinksToTheBuild)
{
    TempDevice device;
    // A build folder of its own: the tool links what lies beside itself.
    fs::path build = device.root() / "build-bin";
    fs::create_directories(build / "Resources");
    // A copy, not a link, so that the build folder is truly where the running tool lies and the
    // links lead there.
    fs::copy_file(VELMORA_DEVICE_TOOL, build / "velmora-device");
    std::string tool = (build / "velmora-device").string();
    device.write("build-bin/KivoPanel.so", "plug-in");
    device.write("build-bin/panel-host", "host");
    device.write("build-bin/Resources/languages.txt", "[ENG]\n");
    fs::path root = device.root() / "device";
    fs::path program = root / "Program Files/Velmora";

    // The first run links what the build folder holds at this moment; "Velmora Panel" is not there
    // yet.
    ASSERT_EQ(runProgram({tool, "init", root.string()}), 0);
    EXPECT_EQ(fs::read_symlink(program / "KivoPanel.so"), build / "KivoPanel.so");
    EXPECT_EQ(fs::read_symlink(program / "panel-host"), build / "panel-host");
    EXPECT_EQ(fs::read_symlink(program / "Resources"), build / "Resources");
    EXPECT_TRUE(fs::exists(program / "Resources/languages.txt"));
    // symlink_status looks at the link itself. A plain exists would follow it and miss a link that
    // leads nowhere.
    EXPECT_FALSE(fs::exists(fs::symlink_status(program / "Velmora Panel")));

    // The seed for this value is 0, so a 5 that survives the second init proves that the registry
    // was not seeded anew.
    ASSERT_EQ(runProgram({tool, "--device", root.string(), "reg", "set", "HKLM", "System\\State\\Phone", "Status",
                          "dword", "5"}),
              0);
    // Three changes for the second run to meet: a built file that is gone, one that is new, and
    // one whose name the device already uses for a file of its own.
    fs::remove(build / "KivoPanel.so");
    device.write("build-bin/Velmora Panel", "program");
    device.write("build-bin/UIResource.dll", "built resources");
    device.write("device/Program Files/Velmora/UIResource.dll", "own resources");

    ASSERT_EQ(runProgram({tool, "init", root.string()}), 0);
    // The link to the vanished plug-in must be removed, not left dangling.
    EXPECT_FALSE(fs::exists(fs::symlink_status(program / "KivoPanel.so")));
    EXPECT_EQ(fs::read_symlink(program / "Velmora Panel"), build / "Velmora Panel");
    // A real file in the program folder wins over the built one: it is neither replaced by a link
    // nor overwritten.
    EXPECT_FALSE(fs::is_symlink(program / "UIResource.dll"));
    std::ifstream kept(program / "UIResource.dll");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "own resources");
    std::string out;
    ASSERT_EQ(runProgram({tool, "--device", root.string(), "reg", "get", "HKLM", "System\\State\\Phone", "Status"},
                         &out),
              0);
    EXPECT_EQ(out, "5\n");
}

}  // namespace

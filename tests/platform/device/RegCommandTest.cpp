// velmora-device reg: values set by one process and read by another, listings, deletion and bad requests.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "DeviceToolRun.h"
#include "platform/registry.h"
#include "support/TempDevice.h"

using namespace velmora::platform;
using velmora::test::runDeviceTool;
using velmora::test::runDeviceToolWithErrors;
using velmora::test::TempDevice;

namespace {

// Gives each test a device of its own that init has already seeded. The member is constructed
// before SetUp runs, so the folder is there when init starts.
class RegCommand : public ::testing::Test {
protected:
    // A failed assertion here keeps the test body from running, so no test works on a half-made
    // device.
    void SetUp() override { ASSERT_EQ(runDeviceTool({"init"}), 0); }

    TempDevice m_device;
};

// Reads a value's raw bytes and type in this process, past the tool's own formatting. An empty
// result can mean a missing key, a missing value or a value without data, so callers check type as
// well; it stays as the caller set it when the key does not open.
std::vector<BYTE> stored(HKEY root, const wchar_t* path, const wchar_t* name, DWORD& type)
{
    HKEY key;
    std::vector<BYTE> data;
    if (RegOpenKeyExW(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return data;
    DWORD size = 0;
    // With no buffer the first call only tells the type and the size, such as 4 for a dword; the
    // second fills a buffer of just that size.
    if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
        data.resize(size);
        RegQueryValueExW(key, name, nullptr, &type, data.data(), &size);
    }
    RegCloseKey(key);
    return data;
}

TEST_F(RegCommand, ValuesSetByOneProcessReadInAnother)
{
    struct Case {
        std::vector<std::string> typeAndData;
        std::string printed;
        DWORD type;
        // The value as it is stored, numbers with the lowest byte first.
        std::vector<BYTE> bytes;
    };
    // 0x20000 is 131072 and is stored as 00 00 02 00. Text is stored in 16-bit units with its
    // terminator, so an empty string still takes two zero bytes, and so does a multi-string
    // without entries. An empty binary value has no bytes at all. Whatever is empty prints as a
    // bare line break, so only the type and the bytes tell these rows apart.
    const Case cases[] = {
        {{"dword", "0x20000"}, "131072\n", REG_DWORD, {0, 0, 2, 0}},
        {{"dword", "4294967295"}, "4294967295\n", REG_DWORD, {0xFF, 0xFF, 0xFF, 0xFF}},
        {{"qword", "0x0102030405060708"}, "72623859790382856\n", REG_QWORD, {8, 7, 6, 5, 4, 3, 2, 1}},
        {{"string", "G\xc3\xbcrtel"}, "G\xc3\xbcrtel\n", REG_SZ, registryStringBytes(L"G\u00fcrtel")},
        {{"string", ""}, "\n", REG_SZ, {0, 0}},
        {{"expand", "%X%\\y"}, "%X%\\y\n", REG_EXPAND_SZ, registryStringBytes(L"%X%\\y")},
        {{"multi", "\\MUSIC", "\\Storage Card\\MUSIC"}, "\\MUSIC\n\\Storage Card\\MUSIC\n", REG_MULTI_SZ,
         registryMultiStringBytes({L"\\MUSIC", L"\\Storage Card\\MUSIC"})},
        {{"multi"}, "\n", REG_MULTI_SZ, {0, 0}},
        {{"binary", "00ff10"}, "00ff10\n", REG_BINARY, {0x00, 0xFF, 0x10}},
        {{"binary", ""}, "\n", REG_BINARY, {}},
    };
    int index = 0;
    for (const Case& test : cases) {
        // A name for each row, so that no row can pass on a value left by the one before.
        std::string name = "Value" + std::to_string(index++);
        std::vector<std::string> args{"reg", "set", "HKCU", "Software\\Tool Test", name};
        // The row supplies the type and any data as separate arguments; the bare "multi" row ends
        // the command after its type.
        args.insert(args.end(), test.typeAndData.begin(), test.typeAndData.end());
        ASSERT_EQ(runDeviceTool(args), 0) << test.printed;
        std::string out;
        // Asks with another spelling than the one used to set: the long root name in lower case,
        // the key in other letter cases and with a backslash at both ends. All of it must lead to
        // the same value.
        ASSERT_EQ(runDeviceTool({"reg", "get", "hkey_current_user", "\\software\\TOOL TEST\\", name}, &out), 0);
        EXPECT_EQ(out, test.printed);
        DWORD type = REG_NONE;
        // Widening character by character is enough because the names are plain ASCII.
        std::wstring wideName(name.begin(), name.end());
        EXPECT_EQ(stored(HKEY_CURRENT_USER, L"Software\\Tool Test", wideName.c_str(), type), test.bytes)
            << test.printed;
        EXPECT_EQ(type, test.type) << test.printed;
    }
}

TEST_F(RegCommand, ListShowsSubKeysThenValuesAndDeleteRemovesThem)
{
    // Status is set before Name, yet the listing below expects Name first, so the order shown is
    // not the order of writing.
    for (std::vector<std::string> args : {
             std::vector<std::string>{"Status", "dword", "0x10000"},
             std::vector<std::string>{"Name", "string", "Car kit"},
         }) {
        // Puts the fixed part in front, which makes for example: reg set HKLM Software\Listed
        // Status dword 0x10000.
        args.insert(args.begin(), {"reg", "set", "HKLM", "Software\\Listed"});
        ASSERT_EQ(runDeviceTool(args), 0);
    }
    // The empty name means the key's default value, and setting it creates the key Inner on the
    // way.
    ASSERT_EQ(runDeviceTool({"reg", "set", "HKLM", "Software\\Listed\\Inner", "", "binary", "0a0b"}), 0);
    std::string out;
    ASSERT_EQ(runDeviceTool({"reg", "list", "HKLM", "Software\\Listed"}, &out), 0);
    // Sub keys come first and end in a backslash. A dword is listed as eight hex digits with the
    // decimal in brackets, while "reg get" prints the decimal alone.
    EXPECT_EQ(out, "Inner\\\nName\tstring\tCar kit\nStatus\tdword\t0x00010000 (65536)\n");
    ASSERT_EQ(runDeviceTool({"reg", "list", "HKLM", "Software\\Listed\\Inner"}, &out), 0);
    EXPECT_EQ(out, "(default)\tbinary\t0a0b\n");

    // With a value name only that value goes, whatever the case of its letters; without one, as in
    // the next delete, the key goes with all its sub keys.
    ASSERT_EQ(runDeviceTool({"reg", "delete", "HKLM", "Software\\Listed", "status"}), 0);
    EXPECT_EQ(runDeviceTool({"reg", "get", "HKLM", "Software\\Listed", "Status"}), 1);
    ASSERT_EQ(runDeviceTool({"reg", "delete", "HKLM", "Software\\Listed"}), 0);
    EXPECT_EQ(runDeviceTool({"reg", "list", "HKLM", "Software\\Listed\\Inner"}), 1);
    ASSERT_EQ(runDeviceTool({"reg", "list", "HKLM"}, &out), 0);
    // The seeded System key proves that the listing has content, so the missing "Listed" in the
    // next check means something.
    EXPECT_NE(out.find("System\\\n"), std::string::npos);
    EXPECT_EQ(out.find("Listed"), std::string::npos);
}

TEST_F(RegCommand, BadRequestsExitTwoWithTheReason)
{
    struct Case {
        std::vector<std::string> args;
        const char* reason;
    };
    // Each row is wrong in its form, whatever the registry holds. 4294967296 is 2^32 and
    // 18446744073709551616 is 2^64, each one more than its type can hold; "0x" has no digits,
    // "abc" has half a byte too many, and a lone backslash names the root itself.
    const Case cases[] = {
        {{"reg"}, "reg needs an action"},
        {{"reg", "frob", "HKLM"}, "unknown reg action"},
        {{"reg", "get", "HKXX", "Key", "Value"}, "unknown root"},
        {{"reg", "get", "HKLM", "Key"}, "reg get needs"},
        {{"reg", "set", "HKLM", "Key", "Value"}, "reg set needs"},
        {{"reg", "set", "HKLM", "Key", "Value", "float", "1.5"}, "unknown type"},
        {{"reg", "set", "HKLM", "Key", "Value", "dword", "0x1G"}, "bad number"},
        {{"reg", "set", "HKLM", "Key", "Value", "dword", "-1"}, "bad number"},
        {{"reg", "set", "HKLM", "Key", "Value", "dword", "4294967296"}, "bad number"},
        {{"reg", "set", "HKLM", "Key", "Value", "dword", "0x"}, "bad number"},
        {{"reg", "set", "HKLM", "Key", "Value", "qword", "18446744073709551616"}, "bad number"},
        {{"reg", "set", "HKLM", "Key", "Value", "dword", "1", "2"}, "exactly one"},
        {{"reg", "set", "HKLM", "Key", "Value", "binary", "abc"}, "bad binary"},
        {{"reg", "delete", "HKLM", "\\"}, "cannot delete a root"},
        {{"reg", "list", "HKLM", "A", "B"}, "reg list needs"},
        {{"init", "one", "two"}, "init takes one folder"},
    };
    for (const Case& test : cases) {
        std::string out;
        // The reason goes to the error output, so this needs the runner that joins both outputs. A
        // fragment is compared, which leaves the rest of the message free to change.
        EXPECT_EQ(runDeviceToolWithErrors(test.args, &out), 2) << test.reason;
        EXPECT_NE(out.find(test.reason), std::string::npos) << out;
    }
    // The refused "reg set" rows named this very key and value. Had one of them stored anything,
    // this would exit with 0.
    EXPECT_EQ(runDeviceToolWithErrors({"reg", "get", "HKLM", "Key", "Value"}, nullptr), 1);  // nothing was written
}

TEST_F(RegCommand, MissingThingsExitOneAndAMissingDeviceTwo)
{
    struct Case {
        std::vector<std::string> args;
        const char* reason;
    };
    // These requests are well formed but their target is missing, which gives 1 instead of 2.
    // System\State\Phone comes from the seed, so its two rows get as far as the value before they
    // fail.
    const Case cases[] = {
        {{"reg", "get", "HKLM", "No\\Such\\Key", "Value"}, "key 'No\\Such\\Key' does not exist"},
        {{"reg", "get", "HKLM", "System\\State\\Phone", "Nothing"}, "value 'Nothing' does not exist"},
        {{"reg", "delete", "HKLM", "System\\State\\Phone", "Nothing"}, "value 'Nothing' does not exist"},
        {{"reg", "delete", "HKLM", "No\\Such\\Key"}, "does not exist"},
        {{"reg", "list", "HKCR", "No Such Key"}, "does not exist"},
    };
    for (const Case& test : cases) {
        std::string out;
        EXPECT_EQ(runDeviceToolWithErrors(test.args, &out), 1) << test.reason;
        EXPECT_NE(out.find(test.reason), std::string::npos) << out;
    }
    // The runner reads this variable on each call and passes it on as --device, so the next call
    // goes to a folder that does not exist.
    setenv("VELMORA_DEVICE", (m_device.root() / "absent").c_str(), 1);
    std::string out;
    EXPECT_EQ(runDeviceToolWithErrors({"reg", "get", "HKLM", "System\\State\\Phone", "Status"}, &out), 2);
    EXPECT_NE(out.find("no device at"), std::string::npos) << out;
    // Even the failed request must not create the folder, or a mistyped path would become a new
    // device.
    EXPECT_FALSE(std::filesystem::exists(m_device.root() / "absent"));
}

TEST_F(RegCommand, DamagedHiveIsReportedAndLeftAsItIs)
{
    std::string garbage(4096, 'G');
    // The side files of the healthy database go first, so that nothing in them can stand in for
    // the damaged main file. Removing a file that is not there is no error.
    std::filesystem::remove(m_device.root() / ".device/registry.db-wal");
    std::filesystem::remove(m_device.root() / ".device/registry.db-shm");
    std::filesystem::path hive = m_device.write(".device/registry.db", garbage);
    // A read, a write and an init must all refuse with 1; init in particular must not take the
    // damaged file for a missing one and seed it again.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"reg", "get", "HKLM", "System\\State\\Phone", "Status"},
          std::vector<std::string>{"reg", "set", "HKLM", "System\\State\\Phone", "Status", "dword", "1"},
          std::vector<std::string>{"init"}}) {
        std::string out;
        EXPECT_EQ(runDeviceToolWithErrors(args, &out), 1) << args[0];
        EXPECT_NE(out.find("damaged"), std::string::npos) << out;
    }
    // Binary and compared as a whole: a single byte changed by the set or the init would show.
    std::ifstream file(hive, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), garbage);
}

}  // namespace

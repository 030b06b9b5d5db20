/*
 * Checks the translation between device paths and host paths in both directions against a small
 * tree that the fixture writes into a temporary device folder. hostPath turns a device path into a
 * host path, ignoring case and separator style, and devicePath turns a host path back into a
 * device path. Both return an optional, empty on failure, and for hostPath the tests also read the
 * reason from GetLastError. The root comes from the VELMORA_DEVICE variable, which two tests
 * change directly.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/device.h"
#include "platform/kernel.h"
#include "support/TempDevice.h"

using namespace velmora::platform;
using velmora::test::TempDevice;

namespace {

class PathMapping : public testing::Test {
protected:
    void SetUp() override
    {
        // Several entries are near twins: two names that differ only in case, a program with and
        // without .exe, and a name whose byte e9 is not valid UTF-8. The two Case files need a
        // host file system that tells case apart, or the second write would land in the first
        // file.
        for (const char* file : { "Program Files/Velmora/Resources/languages.txt", "My Documents/My Music/Song.MP3",
                 "Case/readme.txt", "Case/README.TXT", "Wayfinder/Wayfinder", "Program Files/Velmora/KivoPanel.so",
                 "Tools/tool.exe", "Tools/tool", "caf\xe9.txt" })
            m_device.write(file, "x");
    }

    TempDevice m_device;
};

struct Mapping {
    const wchar_t* device;
    PathKind kind;
    const char* host;  // relative to the root
};

}  // namespace

TEST_F(PathMapping, MapsDevicePathsBelowTheRoot)
{
    // The kind decides about program names. Wayfinder.exe does not exist, so as a Program it maps
    // to the bare Wayfinder, while as a File it keeps its name. An existing tool.exe wins over its
    // neighbour tool, and Other.exe, with no counterpart at all, stays as written.
    const Mapping mappings[] = {
        { L"\\Program Files\\Velmora\\Resources\\languages.txt", PathKind::File,
            "Program Files/Velmora/Resources/languages.txt" },
        { L"/Program Files/Velmora//Resources/languages.txt", PathKind::File,
            "Program Files/Velmora/Resources/languages.txt" },
        { L"\\\\program files\\VELMORA\\resources\\LANGUAGES.TXT", PathKind::File,
            "Program Files/Velmora/Resources/languages.txt" },
        { L"Program Files\\.\\Velmora\\Resources\\languages.txt\\", PathKind::File,
            "Program Files/Velmora/Resources/languages.txt" },
        { L"\\my documents\\my music\\song.mp3", PathKind::File, "My Documents/My Music/Song.MP3" },
        // The exact name wins; among names that differ only in case the choice is always the same one.
        { L"\\Case\\readme.txt", PathKind::File, "Case/readme.txt" },
        { L"\\Case\\Readme.Txt", PathKind::File, "Case/README.TXT" },
        // What does not exist keeps its spelling, below the folders that do.
        { L"\\program files\\velmora\\New.txt", PathKind::File, "Program Files/Velmora/New.txt" },
        { L"\\Missing\\New File.txt", PathKind::File, "Missing/New File.txt" },
        { L"\\.device\\hive.db", PathKind::File, ".device/hive.db" },
        { L"\\", PathKind::File, "" },
        // A name that is not UTF-8 on disk is found by its Windows-1252 reading.
        { L"\\caf\u00e9.txt", PathKind::File, "caf\xe9.txt" },
        { L"\\Wayfinder\\Wayfinder.exe", PathKind::Program, "Wayfinder/Wayfinder" },
        { L"\\Wayfinder\\Wayfinder.exe", PathKind::File, "Wayfinder/Wayfinder.exe" },
        { L"\\program files\\velmora\\kivopanel.DLL", PathKind::Program, "Program Files/Velmora/KivoPanel.so" },
        { L"\\Tools\\tool.exe", PathKind::Program, "Tools/tool.exe" },
        { L"\\Wayfinder\\Other.exe", PathKind::Program, "Wayfinder/Other.exe" },
    };
    for (const Mapping& mapping : mappings) {
        std::optional<std::filesystem::path> host = hostPath(mapping.device, mapping.kind);
        ASSERT_TRUE(host) << mapping.host;
        // Joining an empty path would append a separator, and a path with a trailing separator
        // does not compare equal to one without, so the root is compared on its own.
        std::filesystem::path expected = *mapping.host ? m_device.root() / mapping.host : m_device.root();
        EXPECT_EQ(*host, expected) << mapping.host;
    }
}

TEST_F(PathMapping, RefusesPathsThatLeaveTheRootOrCannotBeNames)
{
    // A ".." is refused even where the path would end inside the root again, as in the first row.
    const std::pair<const wchar_t*, DWORD> refused[] = {
        { L"\\Case\\..\\Case\\readme.txt", ERROR_BAD_PATHNAME },
        { L"..\\outside.txt", ERROR_BAD_PATHNAME },
        { L"\\..", ERROR_BAD_PATHNAME },
        { L"\\Case\\read*.txt", ERROR_INVALID_NAME },
        { L"\\Case\\a:b", ERROR_INVALID_NAME },
        { L"", ERROR_PATH_NOT_FOUND },
    };
    for (const auto& [path, error] : refused) {
        // Cleared for each row, so that a code left by the row before cannot satisfy the check.
        SetLastError(0);
        EXPECT_FALSE(hostPath(path)) << path;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(error));
    }
}

TEST_F(PathMapping, GivesDevicePathsBack)
{
    const std::filesystem::path& root = m_device.root();
    EXPECT_EQ(devicePath(root / "Program Files" / "Velmora" / "x.txt"), L"\\Program Files\\Velmora\\x.txt");
    EXPECT_EQ(devicePath(root), L"\\");
    EXPECT_EQ(devicePath(root / "caf\xe9.txt"), L"\\caf\u00e9.txt");
    // In this direction ".." is resolved first: a result inside the root is accepted, and one
    // outside gives an empty optional.
    EXPECT_EQ(devicePath(root / "Case" / ".." / "Tools"), L"\\Tools");
    EXPECT_FALSE(devicePath(root / ".." / "elsewhere"));
    EXPECT_FALSE(devicePath("/"));

    // The same folder reached through a link is still the device.
    std::filesystem::path link = root.string() + "-link";
    // The link lies beside the root, not in it, so it is removed by hand below; remove takes away
    // the link and leaves its target.
    std::filesystem::create_directory_symlink(root, link);
    EXPECT_EQ(devicePath(link / "Tools" / "tool"), L"\\Tools\\tool");
    std::filesystem::remove(link);

    // A root given with a trailing separator is the same root.
    setenv("VELMORA_DEVICE", (root.string() + "/").c_str(), 1);
    EXPECT_EQ(deviceRoot(), root);
    // A round trip: the lower and upper case mix goes in, and the spelling on disk comes back.
    std::optional<std::filesystem::path> mapped = hostPath(L"\\my documents\\MY MUSIC\\song.mp3");
    ASSERT_TRUE(mapped);
    EXPECT_EQ(devicePath(*mapped), L"\\My Documents\\My Music\\Song.MP3");
}

TEST(PathMappingWithoutDevice, FailsWithPathNotFound)
{
    // The environment belongs to the whole process, so the variable is cleared here instead of
    // relying on what earlier tests left.
    unsetenv("VELMORA_DEVICE");
    SetLastError(0);
    EXPECT_FALSE(hostPath(L"\\Program Files\\x.txt"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    EXPECT_FALSE(devicePath("/tmp/x"));
}

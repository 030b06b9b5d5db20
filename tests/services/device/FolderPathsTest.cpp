// The shell's special folders on a throw-away device.
#include "support/TempDevice.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <ostream>
#include <platform/kernel.h>
#include <platform/shlobj.h>
#include <string>

namespace {

// Checks the special folder lookup against real folders on the host. Each row gives the call's
// arguments, whether the folder exists before the call, and the outcome; one parameterized test
// runs all rows, and a separate test covers a null path, a file in the folder's place and a
// missing device.
struct FolderCase {
    const char* what;
    int folder;
    BOOL create;
    bool existsBefore;
    BOOL result;
    DWORD error;
    const wchar_t* path;
};

// GoogleTest finds this through the argument's type and prints the row's text instead of its
// bytes.
void PrintTo(const FolderCase& folderCase, std::ostream* out)
{
    *out << folderCase.what;
}

// clang-format off
const FolderCase s_cases[] = {
    { "program files, there",           CSIDL_PROGRAM_FILES, FALSE, true,  TRUE,  0, L"\\Program Files" },
    { "program files, missing",         CSIDL_PROGRAM_FILES, FALSE, false, FALSE, ERROR_FILE_NOT_FOUND, L"" },
    { "My Music, there",                CSIDL_MYMUSIC, FALSE, true,  TRUE, 0, L"\\My Documents\\My Music" },
    { "My Music, created when asked",   CSIDL_MYMUSIC, TRUE,  false, TRUE, 0, L"\\My Documents\\My Music" },
    { "My Music, created by the flag",  CSIDL_MYMUSIC | CSIDL_FLAG_CREATE, FALSE, false, TRUE, 0,
      L"\\My Documents\\My Music" },
    { "an unknown folder",              0x7FFF, TRUE, false, FALSE, ERROR_INVALID_PARAMETER, L"" },
};
// clang-format on

class SpecialFolders : public testing::TestWithParam<FolderCase> {
protected:
    velmora::test::TempDevice m_device;
};

// The create flag is masked out first, so both forms of My Music give one host path. Whatever is
// not Program Files is taken as My Music; the unknown folder's row does not get here, as it
// neither exists before nor succeeds.
std::filesystem::path hostFolder(const std::filesystem::path& root, int folder)
{
    return (folder & ~CSIDL_FLAG_CREATE) == CSIDL_PROGRAM_FILES ? root / "Program Files"
                                                                : root / "My Documents" / "My Music";
}

} // namespace

TEST_P(SpecialFolders, NameTheDevicesFolders)
{
    const FolderCase& folderCase = GetParam();
    if (folderCase.existsBefore) std::filesystem::create_directories(hostFolder(m_device.root(), folderCase.folder));
    wchar_t path[MAX_PATH] = L"";
    // Clears an error left by earlier calls, so the one compared below comes from this call.
    SetLastError(0);
    EXPECT_EQ(SHGetSpecialFolderPath(nullptr, path, folderCase.folder, folderCase.create), folderCase.result);
    // The row's path counts on success and its error on failure.
    if (folderCase.result) {
        EXPECT_STREQ(path, folderCase.path);
        EXPECT_TRUE(std::filesystem::is_directory(hostFolder(m_device.root(), folderCase.folder)));
    } else {
        EXPECT_EQ(GetLastError(), folderCase.error);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SpecialFolders, testing::ValuesIn(s_cases));

TEST(SpecialFolderErrors, NullPathAndMissingDevice)
{
    velmora::test::TempDevice device;
    EXPECT_FALSE(SHGetSpecialFolderPath(nullptr, nullptr, CSIDL_PROGRAM_FILES, TRUE));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));

    // A file where the folder should be is no folder.
    device.write("My Documents", "a file");
    wchar_t path[MAX_PATH] = L"";
    EXPECT_FALSE(SHGetSpecialFolderPath(nullptr, path, CSIDL_MYMUSIC, TRUE));

    // Done last, since the calls above need the device.
    unsetenv("VELMORA_DEVICE");
    EXPECT_FALSE(SHGetSpecialFolderPath(nullptr, path, CSIDL_MYMUSIC, TRUE));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
}

/*
 * Checks the calls that work on whole files and folders by name: copying, moving, creating,
 * deleting and attributes. Each test lays out real files under a temporary device, calls the
 * function with backslash paths, often in other letter cases, and then looks at the real folder to
 * see what changed. Refusals matter as much as successes here, so the error code is mostly checked
 * right after the call and the files after that, to show that nothing was lost.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "platform/files.h"
#include "platform/kernel.h"
#include "support/TempDevice.h"

using velmora::test::TempDevice;

namespace {

// Reads the real file whole and in binary; a file that is missing gives an empty text.
std::string contents(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

class FileOperations : public testing::Test {
protected:
    // The real path behind a device name. It takes forward slashes and the exact spelling on disk,
    // since the host's file system may tell letter cases apart where the device calls do not.
    std::filesystem::path at(const char* relative) const { return m_device.root() / relative; }

    TempDevice m_device;
};

}  // namespace

TEST_F(FileOperations, CopyKeepsOrRefusesTheTarget)
{
    m_device.write("a.txt", "new text");
    m_device.write("b.txt", "old");
    // TRUE asks the copy to fail when the target exists, and the old text must survive that. The
    // source is found although its letters are in another case.
    EXPECT_FALSE(CopyFileW(L"\\A.TXT", L"\\b.txt", TRUE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
    EXPECT_EQ(contents(at("b.txt")), "old");
    EXPECT_TRUE(CopyFileW(L"\\A.TXT", L"\\b.txt", FALSE));
    EXPECT_EQ(contents(at("b.txt")), "new text");
    // With no target in the way, TRUE does not hinder the copy.
    EXPECT_TRUE(CopyFileW(L"\\a.txt", L"\\c.txt", TRUE));
    EXPECT_EQ(contents(at("c.txt")), "new text");

    // Onto itself: the source is held for reading only, so the copy cannot cut it.
    EXPECT_FALSE(CopyFileW(L"\\a.txt", L"\\a.txt", FALSE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(contents(at("a.txt")), "new text");
    EXPECT_FALSE(CopyFileW(L"\\missing.txt", L"\\d.txt", FALSE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // A copy without a source must not leave an empty target behind.
    EXPECT_FALSE(std::filesystem::exists(at("d.txt")));
}

TEST_F(FileOperations, MoveNeverReplaces)
{
    m_device.write("Logs/1/name.txt", "one");
    m_device.write("Logs/2/name.txt", "two");
    EXPECT_FALSE(MoveFileW(L"\\Logs\\1\\name.txt", L"\\Logs\\2\\name.txt"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    // The same rule holds for folders, and "logs" counts as the existing "Logs".
    EXPECT_FALSE(MoveFileW(L"\\Logs\\1", L"\\logs\\2"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(contents(at("Logs/2/name.txt")), "two");

    // A folder moves with all it holds, so the file is found under the new name.
    EXPECT_TRUE(MoveFileW(L"\\Logs\\1", L"\\Logs\\3"));
    EXPECT_EQ(contents(at("Logs/3/name.txt")), "one");
    // A new spelling of the same name renames it.
    EXPECT_TRUE(MoveFileW(L"\\Logs\\3\\name.txt", L"\\Logs\\3\\Name.TXT"));
    EXPECT_TRUE(std::filesystem::exists(at("Logs/3/Name.TXT")));
    EXPECT_FALSE(MoveFileW(L"\\Logs\\9", L"\\Logs\\10"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(FileOperations, FoldersAndDeletes)
{
    EXPECT_TRUE(CreateDirectoryW(L"\\Logs", nullptr));
    // Another spelling of an existing name is the same folder, so it is not created a second time.
    EXPECT_FALSE(CreateDirectoryW(L"\\LOGS", nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    // Only the last part of a path is created; a missing parent is an error.
    EXPECT_FALSE(CreateDirectoryW(L"\\Missing\\Logs", nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));

    m_device.write("Logs/1/log.dat", "x");
    // A folder that still holds something is refused, so its contents are never deleted along with
    // it.
    EXPECT_FALSE(RemoveDirectoryW(L"\\Logs\\1"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIR_NOT_EMPTY));
    // Files and folders each have their own call. The wrong one is refused, with access denied for
    // a folder given to DeleteFileW and ERROR_DIRECTORY for a file given to RemoveDirectoryW.
    EXPECT_FALSE(DeleteFileW(L"\\Logs\\1"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(RemoveDirectoryW(L"\\Logs\\1\\log.dat"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIRECTORY));
    EXPECT_TRUE(DeleteFileW(L"\\logs\\1\\LOG.DAT"));
    EXPECT_FALSE(DeleteFileW(L"\\Logs\\1\\log.dat"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_TRUE(RemoveDirectoryW(L"\\Logs\\1"));
    EXPECT_FALSE(std::filesystem::exists(at("Logs/1")));
    EXPECT_FALSE(RemoveDirectoryW(L"\\"));
    EXPECT_TRUE(std::filesystem::exists(m_device.root()));
}

TEST_F(FileOperations, Attributes)
{
    m_device.write("Resources/skin.png", std::string(300, 'p'));
    // The name of its folder begins with a dot, which is what makes that folder hidden below.
    m_device.write(".device/hive.db", "");
    EXPECT_EQ(GetFileAttributesW(L"\\resources"), FILE_ATTRIBUTE_DIRECTORY);
    // FILE_ATTRIBUTE_NORMAL stands for a file with no other attribute and is never combined with
    // one.
    EXPECT_EQ(GetFileAttributesW(L"\\Resources\\SKIN.png"), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(GetFileAttributesW(L"\\.device"), FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN);
    EXPECT_EQ(GetFileAttributesW(L"\\"), FILE_ATTRIBUTE_DIRECTORY);
    // A missing file and a missing folder on the way to it give the same result value and differ
    // only in the last error.
    EXPECT_EQ(GetFileAttributesW(L"\\Resources\\missing.png"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(GetFileAttributesW(L"\\Missing\\x.png"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    // A folder reached through a link is the folder.
    std::filesystem::create_directory_symlink(at("Resources"), at("Linked"));
    // The link shows as a folder, with the reparse point flag added to mark it as a link.
    EXPECT_EQ(GetFileAttributesW(L"\\Linked"), FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT);

    WIN32_FILE_ATTRIBUTE_DATA data;
    ASSERT_TRUE(GetFileAttributesExW(L"\\Resources\\skin.png", GetFileExInfoStandard, &data));
    EXPECT_EQ(data.nFileSizeLow, 300u);

    // Read-only is the write permission, and it keeps the file from being deleted.
    ASSERT_TRUE(SetFileAttributesW(L"\\Resources\\skin.png", FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(GetFileAttributesW(L"\\Resources\\skin.png"), FILE_ATTRIBUTE_READONLY);
    struct stat status;
    ASSERT_EQ(stat(at("Resources/skin.png").c_str(), &status), 0);
    // The mask 0222 covers the write bits of owner, group and others; all three must be off.
    EXPECT_EQ(status.st_mode & 0222, 0u);
    EXPECT_FALSE(DeleteFileW(L"\\Resources\\skin.png"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // Setting the file back to normal restores the write permission, and the delete below then
    // succeeds.
    ASSERT_TRUE(SetFileAttributesW(L"\\Resources\\skin.png", FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(GetFileAttributesW(L"\\Resources\\skin.png"), FILE_ATTRIBUTE_NORMAL);
    EXPECT_TRUE(DeleteFileW(L"\\Resources\\skin.png"));

    // Hidden is the name: it can be stated as it is, not changed.
    EXPECT_TRUE(SetFileAttributesW(L"\\.device", FILE_ATTRIBUTE_HIDDEN));
    // "Resources" has no leading dot, so hiding it would mean renaming it, and the request is
    // refused.
    EXPECT_FALSE(SetFileAttributesW(L"\\Resources", FILE_ATTRIBUTE_HIDDEN));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

/*
 * Checks file handles from CreateFileW on to CloseHandle: what each disposition does to a file,
 * which arguments are refused, and how reading, writing, seeking, cutting and file times behave.
 * Calls go through device paths, while the results are also compared with the real file under the
 * temporary device's root. A failing call is followed at once by GetLastError, because the next
 * call may overwrite it. Several out parameters start with a nonsense value, so that a call that
 * forgets to set them is noticed.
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

// Goes to the real file directly, without a device handle, so the platform code under test has no
// part in the check.
std::string contents(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Fills in the arguments that are the same in all these tests. By default it opens only what
// exists, so a test that wants a new file has to say so.
HANDLE openFile(const wchar_t* name, DWORD access, DWORD share, DWORD disposition = OPEN_EXISTING)
{
    return CreateFileW(name, access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

class FileHandles : public testing::Test {
protected:
    TempDevice m_device;
};

}  // namespace

TEST_F(FileHandles, DispositionsOnExistingAndMissingFiles)
{
    struct Case {
        DWORD disposition;
        bool exists;
        DWORD error;  // after the call: the failure, or what success leaves
        const char* left;  // the file afterwards, null when absent
    };
    // Each disposition is tried without and with the file. CREATE_ALWAYS and OPEN_ALWAYS succeed
    // on an existing file and still leave ERROR_ALREADY_EXISTS, the first emptying it and the
    // second keeping "old". CREATE_NEW fails there with the different code ERROR_FILE_EXISTS.
    const Case cases[] = {
        { CREATE_NEW, false, ERROR_SUCCESS, "" },
        { CREATE_NEW, true, ERROR_FILE_EXISTS, "old" },
        { CREATE_ALWAYS, false, ERROR_SUCCESS, "" },
        { CREATE_ALWAYS, true, ERROR_ALREADY_EXISTS, "" },
        { OPEN_EXISTING, false, ERROR_FILE_NOT_FOUND, nullptr },
        { OPEN_EXISTING, true, ERROR_SUCCESS, "old" },
        { OPEN_ALWAYS, false, ERROR_SUCCESS, "" },
        { OPEN_ALWAYS, true, ERROR_ALREADY_EXISTS, "old" },
        { TRUNCATE_EXISTING, false, ERROR_FILE_NOT_FOUND, nullptr },
        { TRUNCATE_EXISTING, true, ERROR_SUCCESS, "" },
    };
    for (const Case& c : cases) {
        std::filesystem::path path = m_device.root() / "file.txt";
        // Clears what the previous row left, so that exists alone decides the starting state.
        std::filesystem::remove(path);
        if (c.exists) m_device.write("file.txt", "old");
        // A marker no row expects: the open must set the last error itself, even to ERROR_SUCCESS
        // when all went well.
        SetLastError(12345);
        HANDLE file = openFile(L"\\file.txt", GENERIC_READ | GENERIC_WRITE, 0, c.disposition);
        // ERROR_ALREADY_EXISTS is a remark on a successful open here, not a failure.
        bool succeeded = c.error == ERROR_SUCCESS || c.error == ERROR_ALREADY_EXISTS;
        EXPECT_EQ(file != INVALID_HANDLE_VALUE, succeeded) << c.disposition << " " << c.exists;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(c.error)) << c.disposition << " " << c.exists;
        if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
        // Checked after failures too, since an open that fails must not leave a new file behind.
        EXPECT_EQ(std::filesystem::exists(path), c.left != nullptr);
        if (c.left) {
            EXPECT_EQ(contents(path), c.left);
        }
    }
}

TEST_F(FileHandles, RefusesFoldersAndBadArguments)
{
    std::filesystem::create_directory(m_device.root() / "Folder");
    // A folder cannot be opened as a file, and the error is the one for denied access, not for a
    // missing file.
    EXPECT_EQ(openFile(L"\\Folder", GENERIC_READ, FILE_SHARE_READ), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(openFile(L"\\Missing\\x.txt", GENERIC_READ, FILE_SHARE_READ), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    // Truncating needs write access, and only reading is asked for. The file does not exist
    // either, so the error also shows that the arguments are judged before the file is looked for.
    EXPECT_EQ(openFile(L"\\x.txt", GENERIC_READ, FILE_SHARE_READ, TRUNCATE_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // 0 is none of the five dispositions.
    EXPECT_EQ(openFile(L"\\x.txt", GENERIC_READ, FILE_SHARE_READ, 0), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

    char byte = 0;
    // Starts at 7 to show that a failed read still sets the count to 0.
    DWORD count = 7;
    EXPECT_FALSE(ReadFile(INVALID_HANDLE_VALUE, &byte, 1, &count, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(count, 0u);
}

TEST_F(FileHandles, ReadsWritesAndHonoursTheAccessGranted)
{
    // Lets others read but not write while this handle is open.
    HANDLE writer = openFile(L"\\data.bin", GENERIC_WRITE, FILE_SHARE_READ, CREATE_NEW);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    DWORD count = 0;
    ASSERT_TRUE(WriteFile(writer, "0123456789", 10, &count, nullptr));
    EXPECT_EQ(count, 10u);
    char buffer[16] = {};
    // The handle was opened for writing only, and reading through it is refused even though the
    // file has data.
    EXPECT_FALSE(ReadFile(writer, buffer, 4, &count, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));

    // The reader has to share writing, because the writer already holds that access; without it
    // the open would clash with the first handle.
    HANDLE reader = openFile(L"\\data.bin", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    // Asks for 16 bytes and gets the 10 there are: a short read is a success, and the count tells
    // how much of the buffer is valid.
    ASSERT_TRUE(ReadFile(reader, buffer, sizeof buffer, &count, nullptr));
    EXPECT_EQ(std::string(buffer, count), "0123456789");
    // At the end a read succeeds with nothing.
    ASSERT_TRUE(ReadFile(reader, buffer, sizeof buffer, &count, nullptr));
    EXPECT_EQ(count, 0u);
    EXPECT_FALSE(WriteFile(reader, "x", 1, &count, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // Cutting the file changes it, so it needs write access as well.
    EXPECT_FALSE(SetEndOfFile(reader));
    EXPECT_TRUE(CloseHandle(reader));
    EXPECT_TRUE(CloseHandle(writer));
    // The closed handle is used again on purpose: it must be recognised as invalid.
    EXPECT_FALSE(ReadFile(reader, buffer, 1, &count, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(FileHandles, FilePointerAndSize)
{
    m_device.write("log.dat", std::string(100, 'p'));
    HANDLE file = openFile(L"\\log.dat", GENERIC_READ | GENERIC_WRITE, 0);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // Starts at 7 so that the 0 checked below must come from the call.
    DWORD high = 7;
    EXPECT_EQ(GetFileSize(file, &high), 100u);
    EXPECT_EQ(high, 0u);

    // From the end, 100 - 32 is 68; 4 further on is 72. The refused move below would lead to 72 -
    // 73, one before the start.
    EXPECT_EQ(SetFilePointer(file, -32, nullptr, FILE_END), 68u);
    EXPECT_EQ(SetFilePointer(file, 4, nullptr, FILE_CURRENT), 72u);
    // Before the start: refused, and the pointer stays.
    EXPECT_EQ(SetFilePointer(file, -73, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NEGATIVE_SEEK));
    EXPECT_EQ(SetFilePointer(file, 0, nullptr, FILE_CURRENT), 72u);
    // 3 lies beyond the three move methods FILE_BEGIN, FILE_CURRENT and FILE_END.
    EXPECT_EQ(SetFilePointer(file, 0, nullptr, 3), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

    // Past the end: allowed; reading there gives nothing, and the cut at the pointer makes the size.
    EXPECT_EQ(SetFilePointer(file, 96, nullptr, FILE_BEGIN), 96u);
    // Cuts the file at the pointer, from 100 bytes to 96.
    ASSERT_TRUE(SetEndOfFile(file));
    EXPECT_EQ(GetFileSize(file, nullptr), 96u);
    // Moving past the end does not make the file longer; the size is still 96 after the read.
    EXPECT_EQ(SetFilePointer(file, 200, nullptr, FILE_BEGIN), 200u);
    char buffer[8];
    DWORD count = 9;
    ASSERT_TRUE(ReadFile(file, buffer, sizeof buffer, &count, nullptr));
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(GetFileSize(file, nullptr), 96u);

    // A 64-bit move with a high part: the high half of the new position comes back.
    LONG moveHigh = 1;
    // High part 1 and low part 16 mean 2^32 + 16. The return value carries only the low half.
    EXPECT_EQ(SetFilePointer(file, 16, &moveHigh, FILE_BEGIN), 16u);
    EXPECT_EQ(moveHigh, 1);
    // A low half can look just like INVALID_SET_FILE_POINTER, so callers tell success by the last
    // error, which a good move must therefore clear.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    LARGE_INTEGER distance;
    // Goes back by 2^32, which leaves 16.
    distance.QuadPart = -(LONGLONG { 1 } << 32);
    LARGE_INTEGER position;
    ASSERT_TRUE(SetFilePointerEx(file, distance, &position, FILE_CURRENT));
    EXPECT_EQ(position.QuadPart, 16);
    // Without a high part a position above 32 bits cannot be told, so it is refused.
    moveHigh = 1;
    // Puts the pointer at exactly 2^32. The call after it moves by nothing and still fails,
    // because the position it would report does not fit.
    SetFilePointer(file, 0, &moveHigh, FILE_BEGIN);
    EXPECT_EQ(SetFilePointer(file, 0, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    CloseHandle(file);
}

TEST_F(FileHandles, FileTimes)
{
    HANDLE file = openFile(L"\\timed.txt", GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // 2021-01-01 00:00:00 UTC in 100-nanosecond units since 1601.
    const ULONGLONG stamp = 132539328000000000ULL;
    // The 64-bit stamp is split into its low and high 32 bits, as FILETIME holds it.
    FILETIME written = { static_cast<DWORD>(stamp & 0xFFFFFFFF), static_cast<DWORD>(stamp >> 32) };
    // Only the last write time is given; a null leaves that time as it is.
    ASSERT_TRUE(SetFileTime(file, nullptr, nullptr, &written));
    FILETIME creation;
    FILETIME access;
    FILETIME lastWrite;
    ASSERT_TRUE(GetFileTime(file, &creation, &access, &lastWrite));
    EXPECT_EQ(lastWrite.dwLowDateTime, written.dwLowDateTime);
    EXPECT_EQ(lastWrite.dwHighDateTime, written.dwHighDateTime);
    struct stat status;
    ASSERT_EQ(stat((m_device.root() / "timed.txt").c_str(), &status), 0);
    // The same moment in Unix seconds: 132539328000000000 / 10000000 is 13253932800, less the
    // 11644473600 seconds from 1601 to 1970. Asking stat shows that the time reached the real
    // file.
    EXPECT_EQ(status.st_mtime, 1609459200);
    CloseHandle(file);
}

/*
 * Checks that opens, deletes and moves of a device file respect the share modes of handles already
 * open on it, within one thread, between racing threads and between processes. The fixture writes
 * one log file, and each test opens it through CreateFileW with chosen access and share flags,
 * then expects success or ERROR_SHARING_VIOLATION. For the cases between processes, FileHolder
 * starts a helper program that keeps the file open until it is killed.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "platform/kernel.h"
#include "support/TempDevice.h"

// POSIX leaves this declaration to the program. It is passed on so that the helper runs with the
// same environment, from which the device root is read.
extern char** environ;

using velmora::test::TempDevice;

namespace {

constexpr DWORD s_readWrite = GENERIC_READ | GENERIC_WRITE;
constexpr DWORD s_shareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The caller owns the handle and has to close it, since an open handle keeps restricting later
// opens. Failure gives INVALID_HANDLE_VALUE.
HANDLE openFile(const wchar_t* name, DWORD access, DWORD share, DWORD disposition = OPEN_EXISTING)
{
    return CreateFileW(name, access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

class ShareModes : public testing::Test {
protected:
    void SetUp() override { m_device.write("Logs/log.dat", "points"); }

    TempDevice m_device;
};

// A process of its own that holds a device file open until it is killed.
class FileHolder {
public:
    // Returns only after the helper has reported or ended, so held() is final as soon as the
    // object exists.
    FileHolder(const std::string& devicePath, DWORD share)
    {
        int pipeFds[2];
        // Close-on-exec keeps both pipe ends out of the helper; only the copy that dup2 makes as
        // its standard output survives.
        if (pipe2(pipeFds, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
        std::string program = std::string(VELMORA_TEST_BIN_DIR) + "/velmora-file-holder";
        std::string shareText = std::to_string(share);
        char* argv[] = { program.data(), const_cast<char*>(devicePath.c_str()), shareText.data(), nullptr };
        // posix_spawn returns an error number, and the pid is unspecified then. Setting it to -1
        // keeps kill() from signalling an unrelated process.
        if (posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv, environ) != 0) m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        // This copy of the write end must go before the read. While it is open, a helper that died
        // early would never produce end of input and the read would hang.
        close(pipeFds[1]);
        // "held" arrives once the file is open; end of input means the helper failed.
        char text[8] = {};
        // The buffer is zeroed and longer than the five bytes read, so the text is always
        // terminated. A shorter read counts as failure.
        m_held = m_pid > 0 && read(pipeFds[0], text, 5) == 5 && std::string(text) == "held\n";
        close(pipeFds[0]);
    }
    ~FileHolder() { kill(); }

    bool held() const { return m_held; }
    // May be called again, as the destructor does after a test has killed the helper itself.
    void kill()
    {
        if (m_pid <= 0) return;
        ::kill(m_pid, SIGKILL);
        // Waits until the process has really ended, so that its open files are gone when kill()
        // returns, and also reaps it.
        waitpid(m_pid, nullptr, 0);
        // The system may reuse the number once the process is reaped, so it must not be signalled
        // again.
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
    bool m_held = false;
};

}  // namespace

TEST_F(ShareModes, SecondOpenMustAgreeWithTheFirst)
{
    struct Case {
        DWORD firstAccess, firstShare, secondAccess, secondShare;
        bool opens;
    };
    // The rule works both ways: each access of one open must be in the share flags of the other.
    // In the fourth row the first open shares everything, yet the second fails because it does not
    // share the writing already going on.
    const Case cases[] = {
        { GENERIC_READ, FILE_SHARE_READ, GENERIC_READ, FILE_SHARE_READ, true },
        { GENERIC_READ, FILE_SHARE_READ, GENERIC_WRITE, s_shareAll, false },  // write not shared
        { GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, GENERIC_WRITE, FILE_SHARE_READ, true },
        { GENERIC_WRITE, s_shareAll, GENERIC_READ, FILE_SHARE_READ, false },  // leaves out the writer
        { GENERIC_WRITE, s_shareAll, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, true },
        { s_readWrite, 0, GENERIC_READ, s_shareAll, false },  // exclusive
        { s_readWrite, 0, 0, s_shareAll, true },  // no access asks nothing
        { GENERIC_READ, s_shareAll, 0, 0, false },  // but may refuse an access
        { 0, FILE_SHARE_READ, s_readWrite, s_shareAll, false },
        { 0, s_shareAll, s_readWrite, 0, true },
    };
    for (const Case& c : cases) {
        HANDLE first = openFile(L"\\Logs\\log.dat", c.firstAccess, c.firstShare);
        ASSERT_NE(first, INVALID_HANDLE_VALUE);
        // Spelled differently from the first open, so the conflict must be found by file and not
        // by path text.
        HANDLE second = openFile(L"\\logs\\LOG.DAT", c.secondAccess, c.secondShare);
        EXPECT_EQ(second != INVALID_HANDLE_VALUE, c.opens)
            << std::hex << c.firstAccess << "/" << c.firstShare << " then " << c.secondAccess << "/" << c.secondShare;
        if (second == INVALID_HANDLE_VALUE) {
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
        } else {
            CloseHandle(second);
        }
        // Closed in each round, or this share mode would decide the next row as well.
        CloseHandle(first);
    }
}

TEST_F(ShareModes, ExclusiveOpensRacingInThreadsNeverOverlap)
{
    std::atomic<int> holders = 0;
    std::atomic<int> overlaps = 0;
    std::atomic<int> opened = 0;
    std::vector<std::thread> threads;
    for (int thread = 0; thread < 8; ++thread) {
        threads.emplace_back([&] {
            for (int round = 0; round < 200; ++round) {
                HANDLE file = openFile(L"\\Logs\\log.dat", s_readWrite, 0);
                // Being refused is the normal outcome of losing the race, so it is not counted.
                if (file == INVALID_HANDLE_VALUE) continue;
                // The increment returns the new count in one atomic step: 1 means this thread is
                // alone, and 2 or more means two exclusive opens overlapped.
                if (++holders != 1) ++overlaps;
                ++opened;
                // Counted down before the close. The other way round, another thread could open
                // the file in between and be counted as an overlap.
                --holders;
                CloseHandle(file);
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(overlaps, 0);
    // Without a single successful open the overlap check would pass without testing anything.
    EXPECT_GT(opened, 0);
}

TEST_F(ShareModes, HeldFileCannotBeDeletedMovedOrTruncated)
{
    HANDLE logger = openFile(L"\\Logs\\log.dat", s_readWrite, FILE_SHARE_READ);
    ASSERT_NE(logger, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(DeleteFileW(L"\\Logs\\log.dat"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_FALSE(MoveFileW(L"\\Logs\\log.dat", L"\\Logs\\moved.dat"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    // Replacing it is a write the logger does not share, and it must not cut the file on the way.
    EXPECT_EQ(openFile(L"\\Logs\\log.dat", GENERIC_WRITE, s_shareAll, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    // The six bytes of "points" are still there, so the refused CREATE_ALWAYS did not truncate the
    // file first.
    EXPECT_EQ(std::filesystem::file_size(m_device.root() / "Logs/log.dat"), 6u);
    CloseHandle(logger);

    // FILE_SHARE_DELETE covers both moving and deleting, so both succeed while this handle is
    // open.
    HANDLE sharing = openFile(L"\\Logs\\log.dat", GENERIC_READ, s_shareAll);
    ASSERT_NE(sharing, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(MoveFileW(L"\\Logs\\log.dat", L"\\Logs\\moved.dat"));
    EXPECT_TRUE(DeleteFileW(L"\\Logs\\moved.dat"));
    CloseHandle(sharing);
    EXPECT_FALSE(std::filesystem::exists(m_device.root() / "Logs/moved.dat"));
}

TEST_F(ShareModes, AnotherProcessHoldsTheFileUntilItDies)
{
    FileHolder holder("\\Logs\\log.dat", 0);
    ASSERT_TRUE(holder.held());
    EXPECT_EQ(openFile(L"\\Logs\\log.dat", GENERIC_READ, s_shareAll), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_FALSE(DeleteFileW(L"\\Logs\\log.dat"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));

    // The helper gets no chance to close its file, so the exclusive open below shows that a hold
    // ends with its process.
    holder.kill();
    HANDLE file = openFile(L"\\Logs\\log.dat", s_readWrite, 0);
    EXPECT_NE(file, INVALID_HANDLE_VALUE);
    // This handle shares nothing, so the deletion would be refused while it is open.
    CloseHandle(file);
    EXPECT_TRUE(DeleteFileW(L"\\Logs\\log.dat"));
}

TEST_F(ShareModes, AnotherProcessSharingReadsLetsReadersIn)
{
    // The helper shares reading only: a reader gets in while a writer is turned away, although
    // both offer to share everything.
    FileHolder holder("\\Logs\\log.dat", FILE_SHARE_READ);
    ASSERT_TRUE(holder.held());
    HANDLE reader = openFile(L"\\Logs\\log.dat", GENERIC_READ, s_shareAll);
    EXPECT_NE(reader, INVALID_HANDLE_VALUE);
    CloseHandle(reader);
    EXPECT_EQ(openFile(L"\\Logs\\log.dat", GENERIC_WRITE, s_shareAll), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
}

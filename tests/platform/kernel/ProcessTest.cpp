/*
 * Checks how processes are started, waited for, ended and opened, with a helper program as the
 * child. The fixture installs the helper on a fresh device for each test, and the first word of
 * the command line selects what the helper does. Its results come back as an exit code or as a
 * file in the device root, which is read only after the helper has ended. Where a process must not
 * come from CreateProcessW, the tests start the helper through ChildProcess instead.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "support/ChildProcess.h"
#include "platform/kernel/KernelTestSupport.h"

using namespace velmora::test;

namespace {

// Outcome of one CreateProcessW call. When created is true, information holds two open handles
// that the caller has to close.
struct Started {
    BOOL created = FALSE;
    PROCESS_INFORMATION information{};
    DWORD error = ERROR_SUCCESS;
};

// The command line is taken by value because CreateProcessW wants a writable buffer. The last
// error is stored at once, before another call can change it.
Started start(const wchar_t* program, std::wstring commandLine)
{
    Started started;
    SetLastError(ERROR_SUCCESS);
    started.created = CreateProcessW(program, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                     nullptr, &started.information);
    started.error = GetLastError();
    return started;
}

// Runs the helper to its end and gives its exit code.
DWORD exitCodeOf(const std::wstring& commandLine)
{
    Started started = start(L"\\Programs\\Helper.exe", commandLine);
    // Codes beginning with 0xDEAD mark a step that failed here rather than an answer of the
    // helper. A start that fails with error 2 gives 0xDEAD0002, a time-out 0xDEAD1111, and an exit
    // code that could not be read 0xDEAD2222.
    if (!started.created) return 0xDEAD0000u | started.error;
    ScopedHandle process(started.information.hProcess);
    ScopedHandle thread(started.information.hThread);
    if (WaitForSingleObject(process.get(), kPatience) != WAIT_OBJECT_0) return 0xDEAD1111u;
    DWORD exitCode = 0xDEAD2222u;
    GetExitCodeProcess(process.get(), &exitCode);
    return exitCode;
}

// The device is a member, so it exists before SetUp installs the helper and files written by one
// test are not seen by the next.
class Process : public testing::Test {
protected:
    void SetUp() override { installHelper(m_device); }

    TempDevice m_device;
};

}  // namespace

TEST_F(Process, StartsAProgramNamedExeThatExistsWithoutExtension)
{
    // 255 is the largest exit status that the classic Linux wait calls can carry, as they keep
    // eight bits.
    for (DWORD code : {0u, 7u, 255u}) EXPECT_EQ(exitCodeOf(L"exit " + std::to_wstring(code)), code);
    EXPECT_EQ(exitCodeOf(L"terminate-self 9"), 9u) << "a process may terminate itself with a code";
}

TEST_F(Process, PassesTheCommandLineAsQuotedWords)
{
    // Backslashes count as escapes only in front of a quote: a\\b keeps both, \" is a plain quote,
    // and the two in "trail\\" become one while the quote still closes the word. A doubled quote
    // inside quotes gives one quote, and "" alone is an empty word, seen as the blank line in the
    // file.
    ASSERT_EQ(exitCodeOf(LR"(args \out.txt plain "two words" a\\b \"quoted\" "say ""hi""" "" "trail\\" end)"), 0u);
    EXPECT_EQ(readFile(m_device.root() / "out.txt"),
              "plain\ntwo words\na\\\\b\n\"quoted\"\nsay \"hi\"\n\ntrail\\\nend\n");
}

TEST_F(Process, TakesTheProgramFromTheCommandLineWithoutApplicationName)
{
    // Here the first word names the program and the helper's own words start after it, while
    // exitCodeOf passes a command line that starts with the helper's words directly.
    Started started = start(nullptr, LR"("\Programs\Helper.exe" args \out.txt one)");
    ASSERT_TRUE(started.created) << started.error;
    ScopedHandle process(started.information.hProcess);
    ScopedHandle thread(started.information.hThread);
    ASSERT_EQ(WaitForSingleObject(process.get(), kPatience), WAIT_OBJECT_0);
    EXPECT_EQ(readFile(m_device.root() / "out.txt"), "one\n");
}

TEST_F(Process, InheritsTheDeviceButNoDescriptors)
{
    int leaked = open("/dev/null", O_RDONLY);
    ASSERT_GE(leaked, 0) << "a descriptor without close-on-exec, as a careless library opens one";
    EXPECT_EQ(exitCodeOf(L"descriptors \\fds.txt"), 0u);
    // Closed only after the helper has ended, so the descriptor was open in this process during
    // the whole start.
    close(leaked);
    EXPECT_EQ(readFile(m_device.root() / "fds.txt"), "");

    EXPECT_EQ(exitCodeOf(L"module-name \\name.txt"), 0u);
    // The path comes back without the .exe that was used to start the program.
    EXPECT_EQ(readFile(m_device.root() / "name.txt"), "\\Programs\\Helper") << "the program knows its device path";
}

TEST_F(Process, ReportsMissingProgramsAndBadRequests)
{
    struct Case {
        const wchar_t* program;
        const wchar_t* commandLine;
        DWORD error;
    };
    // A missing file and a missing folder are told apart, a folder cannot be run, and with neither
    // a program nor a command line the request itself is bad. The last case takes its program from
    // the command line and must fail like the first.
    const Case cases[] = {
        {L"\\Programs\\Missing.exe", L"", ERROR_FILE_NOT_FOUND},
        {L"\\Nowhere\\Helper.exe", L"", ERROR_PATH_NOT_FOUND},
        {L"\\Programs", L"", ERROR_ACCESS_DENIED},
        {nullptr, L"", ERROR_INVALID_PARAMETER},
        {nullptr, LR"("\Programs\Missing.exe" x)", ERROR_FILE_NOT_FOUND},
    };
    for (const Case& test : cases) {
        Started started = start(test.program, test.commandLine);
        EXPECT_FALSE(started.created) << (test.program ? test.program : test.commandLine);
        EXPECT_EQ(started.error, test.error) << (test.program ? test.program : test.commandLine);
    }
    SetLastError(ERROR_SUCCESS);
    // Called directly because start() always passes a process information structure, and this
    // request leaves it out.
    EXPECT_FALSE(CreateProcessW(L"\\Programs\\Helper.exe", nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                nullptr, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(Process, IsStillActiveUntilTerminated)
{
    // The sleep is meant to outlast the test, so the process is still running at the first checks
    // and ends through TerminateProcess.
    Started started = start(L"\\Programs\\Helper.exe", L"sleep 600000");
    ASSERT_TRUE(started.created);
    ScopedHandle process(started.information.hProcess);
    ScopedHandle thread(started.information.hThread);
    // On Linux the first thread of a process has the process id as its thread id.
    EXPECT_EQ(started.information.dwProcessId, started.information.dwThreadId);
    DWORD exitCode = 0;
    ASSERT_TRUE(GetExitCodeProcess(process.get(), &exitCode));
    EXPECT_EQ(exitCode, STILL_ACTIVE);
    EXPECT_EQ(WaitForSingleObject(thread.get(), 0), WAIT_TIMEOUT);

    ASSERT_TRUE(TerminateProcess(process.get(), 3));
    ASSERT_EQ(WaitForSingleObject(process.get(), kPatience), WAIT_OBJECT_0);
    // The end of the process signals its thread handle too.
    EXPECT_EQ(WaitForSingleObject(thread.get(), 0), WAIT_OBJECT_0);
    ASSERT_TRUE(GetExitCodeProcess(process.get(), &exitCode));
    EXPECT_EQ(exitCode, 3u) << "the code the terminating call asked for";
    // A process that has already ended cannot be given a second exit code.
    EXPECT_FALSE(TerminateProcess(process.get(), 4));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

TEST_F(Process, LeavesNoZombieWhenItsHandlesAreClosedAtOnce)
{
    Started started = start(L"\\Programs\\Helper.exe", L"exit 0");
    ASSERT_TRUE(started.created);
    // With both handles gone no later wait of the test can collect the child, so the runtime has
    // to do it. An uncollected child would keep its entry in /proc.
    CloseHandle(started.information.hProcess);
    CloseHandle(started.information.hThread);
    std::filesystem::path entry = "/proc/" + std::to_string(started.information.dwProcessId);
    // Polls for up to 2000 times 10 ms, about 20 seconds, and stops as soon as the entry is gone.
    for (int attempt = 0; attempt < 2000 && std::filesystem::exists(entry); ++attempt) Sleep(10);
    EXPECT_FALSE(std::filesystem::exists(entry)) << "the child was collected";
}

TEST_F(Process, OpensAndWaitsForAProcessItDidNotStart)
{
    // In this mode the helper stays alive until its input is closed, so the test decides when it
    // ends.
    ChildProcess other({helperProgram().string(), "hold-mutex", "unrelated"});
    ASSERT_EQ(other.readLine(), "created 0");
    std::wstring otherId = std::to_wstring(other.processId());

    // The waiter and the process it waits for are both children of the test, so the waiter is not
    // the parent of its target either.
    Started waiter = start(L"\\Programs\\Helper.exe", L"wait-process " + otherId + L" 20000");
    ASSERT_TRUE(waiter.created);
    ScopedHandle waiterProcess(waiter.information.hProcess);
    ScopedHandle waiterThread(waiter.information.hThread);
    ScopedHandle opened(OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(other.processId())));
    ASSERT_TRUE(opened);
    EXPECT_EQ(WaitForSingleObject(opened.get(), 0), WAIT_TIMEOUT);
    DWORD exitCode = 0;
    ASSERT_TRUE(GetExitCodeProcess(opened.get(), &exitCode));
    EXPECT_EQ(exitCode, STILL_ACTIVE);

    // Ends the other process, which must release both the wait in this process and the one in the
    // waiter.
    other.closeInput();
    EXPECT_EQ(WaitForSingleObject(opened.get(), kPatience), WAIT_OBJECT_0);
    ASSERT_EQ(WaitForSingleObject(waiterProcess.get(), kPatience), WAIT_OBJECT_0);
    ASSERT_TRUE(GetExitCodeProcess(waiterProcess.get(), &exitCode));
    EXPECT_EQ(exitCode, 0u) << "the helper saw the other process end";
    EXPECT_FALSE(GetExitCodeProcess(opened.get(), &exitCode)) << "Linux tells only a parent how a process ended";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
}

TEST_F(Process, OpenProcessNeedsALiveProcess)
{
    ChildProcess ended({helperProgram().string(), "exit", "0"});
    // Collects the child, so that its id no longer names even a zombie when it is opened below.
    ended.wait();
    for (DWORD processId : {0u, static_cast<DWORD>(ended.processId())}) {
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(OpenProcess(PROCESS_ALL_ACCESS, FALSE, processId), nullptr) << processId;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
}

TEST(CurrentProcess, IsNamedByItsIdAndPseudoHandle)
{
    EXPECT_EQ(GetCurrentProcessId(), static_cast<DWORD>(getpid()));
    DWORD exitCode = 0;
    ASSERT_TRUE(GetExitCodeProcess(GetCurrentProcess(), &exitCode));
    EXPECT_EQ(exitCode, STILL_ACTIVE);
    // A process that is still asking cannot have ended, so a wait on itself times out.
    EXPECT_EQ(WaitForSingleObject(GetCurrentProcess(), 0), WAIT_TIMEOUT);
}

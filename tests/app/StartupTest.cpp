// The main program's start-up rules, through real processes on a device made by velmora-device init.
#include "PanelHostProcess.h"
#include "framework/host/HostMessages.h"
#include "platform/kernel.h"
#include "platform/window.h"
#include "support/TempDevice.h"

#include <gtest/gtest.h>

namespace {

using velmora::test::mainProgramProcessId;
using velmora::test::PanelHostProcess;
using velmora::test::processRunning;
using velmora::test::waitUntil;

class StartupTest : public ::testing::Test {
protected:
    // m_device is built with the fixture, so it already exists here. A fatal failure at this point
    // keeps the test body from running.
    void SetUp() override { ASSERT_TRUE(velmora::test::initDevice()); }

    std::string mainProgram() const
    {
        return (m_device.root() / "Program Files" / "Velmora" / "Velmora Panel").string();
    }

    // Waits for a main program whose process id differs from other; the default 0 accepts
    // whichever one is running. The result is empty when the wait gives up.
    static std::optional<pid_t> waitForMainProgram(pid_t other = 0)
    {
        auto started = [other] { return mainProgramProcessId().has_value() && *mainProgramProcessId() != other; };
        if (!waitUntil(started)) return std::nullopt;
        return mainProgramProcessId();
    }

    velmora::test::TempDevice m_device;
};

// Neither a panel host nor the plug-in's mutex is set up here, so the program starts alone.
TEST_F(StartupTest, WithoutThePlugInItEndsAtOnceAndShowsNothing)
{
    std::string output;
    EXPECT_EQ(velmora::test::runProgram({ mainProgram() }, &output), 0);
    EXPECT_EQ(output, "");
    EXPECT_FALSE(mainProgramProcessId());
}

TEST_F(StartupTest, ASecondInstanceBringsTheFirstToTheFrontAndEnds)
{
    PanelHostProcess host;
    std::optional<pid_t> first = waitForMainProgram();
    ASSERT_TRUE(first);
    HWND mainWindow = FindWindowW(L"RvAutomotivePanelWindowStandalone", nullptr);

    // The main window must lose the foreground first, or the check after the second start would
    // pass even if that start did nothing.
    ASSERT_TRUE(velmora::test::takeForeground());

    EXPECT_EQ(velmora::test::runProgram({ mainProgram() }), 0);
    EXPECT_EQ(GetForegroundWindow(), mainWindow);
    EXPECT_EQ(mainProgramProcessId(), first) << "the first one runs on";

    host.send("quit");
    EXPECT_EQ(host.waitForExit(), 0);
    EXPECT_TRUE(host.waitForLine("main program ended with exit code 0"));
}

TEST_F(StartupTest, StartingAgainReplacesTheMainProgram)
{
    PanelHostProcess host;
    std::optional<pid_t> first = waitForMainProgram();
    ASSERT_TRUE(first);

    // The first id is passed on so that the old process, which may still be running, is not taken
    // for its replacement.
    host.send("start");
    std::optional<pid_t> second = waitForMainProgram(*first);
    ASSERT_TRUE(second);
    // The new process can appear before the old one is gone, so the old one's end is waited for
    // and not checked once.
    EXPECT_TRUE(waitUntil([&] { return !processRunning(*first); }));
    EXPECT_TRUE(processRunning(*second));

    host.send("quit");
    EXPECT_EQ(host.waitForExit(), 0);
    EXPECT_TRUE(host.waitForLine("main program ended with exit code 0"));
}

// One way to end the loop: wParam is both what is posted with the message and the exit code
// expected.
struct EndingMessage {
    const char* name;
    UINT message;
    WPARAM wParam;
};

// Names the case in test listings.
void PrintTo(const EndingMessage& testCase, std::ostream* out)
{
    *out << testCase.name;
}

class StartupEndingTest : public StartupTest, public ::testing::WithParamInterface<EndingMessage> { };

// The exit code is the first parameter of the message that ended the loop. The test holds the plug-in's mutex
// itself and starts the program directly, so that it sees the exit code.
TEST_P(StartupEndingTest, TheLoopEndsWithTheMessageAndItsFirstParameterIsTheExitCode)
{
    HANDLE panelMutex = CreateMutexW(nullptr, FALSE, L"ZURIZEZAZEDEVUDURO");
    ASSERT_NE(panelMutex, nullptr);
    // Given a command line, PanelHostProcess runs the main program itself, so waitForExit below
    // yields that program's own code.
    PanelHostProcess program({ mainProgram() });
    ASSERT_TRUE(waitForMainProgram());
    HWND mainWindow = FindWindowW(L"RvAutomotivePanelWindowStandalone", nullptr);
    // Posted and not sent, because a sent message would go straight to the window procedure
    // without being returned by the message loop.
    PostMessageW(mainWindow, GetParam().message, GetParam().wParam, 0);
    EXPECT_EQ(program.waitForExit(), static_cast<int>(GetParam().wParam));
    EXPECT_FALSE(mainProgramProcessId());
    CloseHandle(panelMutex);
}

// The parameters differ, so a fixed exit code could not pass all cases: Stop must end with 3,
// Destroy with 4. The names become part of the test names, so they must be unique and free of
// spaces.
INSTANTIATE_TEST_SUITE_P(Messages, StartupEndingTest,
    ::testing::Values(EndingMessage { "Close", WM_CLOSE, 0 }, EndingMessage { "Stop", kMessageStop, 3 },
        EndingMessage { "Destroy", WM_DESTROY, 4 }, EndingMessage { "Quit", WM_QUIT, 5 }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

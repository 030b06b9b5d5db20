// The plug-in inside the real panel host, with a fake main program installed in the device: it ignores WM_CLOSE
// and prints every message it takes from its queue.
#include "PanelHostProcess.h"
#include "platform/window.h"
#include "support/TempDevice.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <set>

namespace {

namespace fs = std::filesystem;
using velmora::test::PanelHostProcess;
using velmora::test::processRunning;

// The fake's process id follows directly after this prefix.
const std::string kFakePrefix = "fake-main ";

// The process id of the next fake main program that starts, other than the one given.
std::optional<pid_t> waitForFakeStart(
    PanelHostProcess& host, pid_t other = 0, std::chrono::milliseconds timeout = velmora::test::kProcessWait)
{
    // One deadline covers the whole search. Each wait gets what is left of it, so a stream of
    // message lines cannot stretch the timeout.
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        std::optional<std::string> line = host.waitForLine(kFakePrefix, left);
        if (!line) return std::nullopt;
        // For "fake-main 812 started" the rest is "812 started"; stoi stops at the space and gives
        // 812.
        pid_t processId = std::stoi(line->substr(kFakePrefix.size()));
        // Message lines have the same prefix, so the ending picks out the start line. The default
        // of 0 for the other id is no fake's process id and excludes nothing.
        if (line->ends_with(" started") && processId != other) return processId;
    }
    return std::nullopt;
}

// The messages the fake printed among the wanted ones, as "number wParam lParam".
std::vector<std::string> fakeMessages(const std::vector<std::string>& lines, const std::set<UINT>& wanted)
{
    std::vector<std::string> messages;
    for (const std::string& line : lines) {
        size_t found = line.find(" message ");
        // Drops the lines of other programs as well as the fake's own start line.
        if (!line.starts_with(kFakePrefix) || found == std::string::npos) continue;
        // " message " is 9 characters long, so "fake-main 812 message 16 0 0" leaves "16 0 0", of
        // which stoul reads the 16.
        std::string message = line.substr(found + 9);
        if (wanted.count(static_cast<UINT>(std::stoul(message)))) messages.push_back(message);
    }
    return messages;
}

class PluginProcessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(velmora::test::initDevice());
        fs::path program = m_device.root() / "Program Files" / "Velmora" / "Velmora Panel";
        // The name must be free, because create_symlink fails on an existing one; removing a file
        // that is not there is no error.
        fs::remove(program);
        fs::create_symlink(velmora::test::buildProgram("fake-main-program"), program);
    }

    velmora::test::TempDevice m_device;
};

TEST_F(PluginProcessTest, RelaysTheHostsMessagesToTheMainWindowWithEmptyParameters)
{
    PanelHostProcess host;
    // The fake prints its start line after making its window, so the main window can be found from
    // here on.
    std::optional<pid_t> fake = waitForFakeStart(host);
    ASSERT_TRUE(fake);
    const std::string fakeMessage = kFakePrefix + std::to_string(*fake) + " message ";
    HWND launcher = FindWindowW(L"launcherWindow", nullptr);
    HWND mainWindow = FindWindowW(L"RvAutomotivePanelWindowStandalone", nullptr);
    ASSERT_NE(launcher, nullptr);
    ASSERT_NE(mainWindow, nullptr);

    // The values 5 and 6 are there to get lost: a relayed message must arrive with zeros. WM_CLOSE
    // is posted last, so once it shows up the three before it have been taken from the queue.
    for (UINT message : { WM_KILLFOCUS, 6027u, WM_SETFOCUS, WM_CLOSE })
        PostMessageW(launcher, message, 5, 6);
    ASSERT_TRUE(host.waitForLine(fakeMessage + "16 "));

    // Otherwise the main window might be in front already, and the check after "focus" would prove
    // nothing.
    ASSERT_TRUE(velmora::test::takeForeground());
    host.send("focus");
    ASSERT_TRUE(host.waitForLine(fakeMessage + "6026 "));
    EXPECT_EQ(GetForegroundWindow(), mainWindow) << "focus brings the main window to the front";

    host.send("relayout");
    host.send("quit");
    EXPECT_EQ(host.waitForExit(), 0);
    EXPECT_TRUE(host.waitForLine("main program ended with exit code 0"));

    // Also holds numbers that must not turn up, such as 6024, 6027 and WM_KILLFOCUS, so that a
    // stray one breaks the comparison below. Numbers outside the set are ignored.
    std::set<UINT> watched = { WM_DESTROY, WM_SETFOCUS, WM_KILLFOCUS, WM_CLOSE, 6024, 6025, 6026, 6027, 8030 };
    EXPECT_EQ(fakeMessages(host.lines(), watched),
        (std::vector<std::string> { "7 0 0", "16 0 0", "6026 0 0", "8030 0 0", "6025 0 0", "2 0 0" }))
        << "WM_KILLFOCUS and 6027 stay with the plug-in; quit sends 6025, and destroying the panel WM_DESTROY";
}

TEST_F(PluginProcessTest, AnOldMainProgramThatIgnoresCloseIsEndedAndReplaced)
{
    PanelHostProcess host;
    std::optional<pid_t> old = waitForFakeStart(host);
    ASSERT_TRUE(old);

    host.send("start");
    // Asked to close, it stays for the whole 10 s wait; then it is ended and a new one starts.
    std::optional<pid_t> fresh = waitForFakeStart(host, *old, velmora::test::kProcessWait * 2);
    ASSERT_TRUE(fresh);
    EXPECT_FALSE(processRunning(*old));
    EXPECT_EQ(velmora::test::mainProgramProcessId(), fresh);
    // Lines of both fakes are counted here, so the old one was asked once and the new one not at
    // all.
    EXPECT_EQ(fakeMessages(host.lines(), { WM_CLOSE }), (std::vector<std::string> { "16 0 0" }));

    host.send("quit");
    EXPECT_EQ(host.waitForExit(), 0);
    // The fake returns 0 on WM_DESTROY, so the new one ended by itself and was not killed.
    EXPECT_TRUE(host.waitForLine("main program ended with exit code 0"));
}

} // namespace

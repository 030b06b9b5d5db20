// panel-host as a user runs it: on a device made by velmora-device init, with the real plug-in and main program.
#include "PanelHostProcess.h"
#include "framework/host/KeyMarker.h"
#include "platform/window.h"
#include "support/TempDevice.h"

#include <functional>
#include <gtest/gtest.h>
#include <signal.h>

namespace {

using velmora::test::mainProgramProcessId;
using velmora::test::PanelHostProcess;
using velmora::test::processRunning;
using velmora::test::waitUntil;

// Google Test builds a new fixture object for each test, members first and SetUp after, so
// m_device already exists when initDevice runs and no test sees the device of another.
class PanelHostTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(velmora::test::initDevice()); }

    // The main program the host started, once its window is there.
    static std::optional<pid_t> waitForMainProgram()
    {
        // waitUntil only tells whether the condition came true, so the id is looked up a second
        // time. A main program that ends between the two looks gives an empty result, just like a
        // wait that ran out.
        if (!waitUntil([] { return mainProgramProcessId().has_value(); })) return std::nullopt;
        return mainProgramProcessId();
    }

    velmora::test::TempDevice m_device;
};

TEST_F(PanelHostTest, StartsTheMainProgramAndQuitEndsBoth)
{
    PanelHostProcess host;
    std::optional<pid_t> mainProgram = waitForMainProgram();
    ASSERT_TRUE(mainProgram);
    EXPECT_TRUE(processRunning(*mainProgram));

    // An unknown command must only draw a complaint: the quit after it still needs a running host
    // that reads its input.
    host.send("bogus");
    EXPECT_TRUE(host.waitForLine("panel-host: unknown command \"bogus\""));
    host.send("quit");
    EXPECT_EQ(host.waitForExit(), 0);
    EXPECT_TRUE(host.waitForLine("main program ended with exit code 0"));
    // The id kept from the start is polled, as a process can stay visible for a moment after the
    // host has exited.
    EXPECT_TRUE(waitUntil([&] { return !processRunning(*mainProgram); }));
    EXPECT_FALSE(mainProgramProcessId());
}

// A way to stop the host other than the quit command; the tests expect the same exit code and the
// same last line from it.
struct StopCase {
    const char* name;
    std::function<void(PanelHostProcess&)> stop;
};

// Names the case in test listings.
void PrintTo(const StopCase& testCase, std::ostream* out)
{
    *out << testCase.name;
}

class PanelHostStopTest : public PanelHostTest, public ::testing::WithParamInterface<StopCase> { };

TEST_P(PanelHostStopTest, CountsAsQuit)
{
    PanelHostProcess host;
    // The stop must reach a host whose main program is up, or there would be no exit code 0 of a
    // main program to report.
    ASSERT_TRUE(waitForMainProgram());
    GetParam().stop(host);
    EXPECT_EQ(host.waitForExit(), 0);
    EXPECT_TRUE(host.waitForLine("main program ended with exit code 0"));
}

// The last argument puts the case name into the test name, as in
// Stops/PanelHostStopTest.CountsAsQuit/Sigterm.
INSTANTIATE_TEST_SUITE_P(Stops, PanelHostStopTest,
    ::testing::Values(StopCase { "EndOfInput", [](PanelHostProcess& host) { host.closeInput(); } },
        StopCase { "Sigterm", [](PanelHostProcess& host) { host.signal(SIGTERM); } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PanelHostTest, SaysSoWhenItHearsTheKeyMarker)
{
    PanelHostProcess host;
    ASSERT_TRUE(waitForMainProgram());
    HWND keeper = FindWindowW(L"PANELKEEPER", nullptr);
    ASSERT_NE(keeper, nullptr);
    // A decoy with the right key but a value one too high. It is posted first, so it has been
    // taken from the queue before the real pair and any line for it would be there to count.
    PostMessageW(keeper, WM_KEYUP, kKeyMarkerVirtualKey, kKeyMarkerValue + 1);
    PostMessageW(keeper, WM_KEYDOWN, kKeyMarkerVirtualKey, kKeyMarkerValue);
    PostMessageW(keeper, WM_KEYUP, kKeyMarkerVirtualKey, kKeyMarkerValue);
    // PostMessageW does not wait for the message to be handled, so quit is sent only once the line
    // has shown up.
    ASSERT_TRUE(host.waitForLine("key-marker"));
    host.send("quit");
    EXPECT_EQ(host.waitForExit(), 0);
    // Counted after the host has exited, when no further line can come.
    EXPECT_EQ(std::count(host.lines().begin(), host.lines().end(), "key-marker"), 1)
        << "one line for the pair, none for another value";
}

struct MissingCase {
    const char* name;
    bool initialised;
    std::vector<std::string> command;
    const char* complaint;
};

// Names the case in test listings.
void PrintTo(const MissingCase& testCase, std::ostream* out)
{
    *out << testCase.name;
}

// Not derived from PanelHostTest, whose SetUp initialises the device for every test; here the case
// decides.
class PanelHostMissingTest : public ::testing::TestWithParam<MissingCase> {
protected:
    velmora::test::TempDevice m_device;
};

TEST_P(PanelHostMissingTest, EndsWithAClearMessage)
{
    if (GetParam().initialised) {
        ASSERT_TRUE(velmora::test::initDevice());
    }
    PanelHostProcess host(GetParam().command);
    EXPECT_EQ(host.waitForExit(), 1);
    EXPECT_TRUE(host.waitForLine(GetParam().complaint)) << ::testing::PrintToString(host.lines());
}

// NoDevice has a complete device, but env -u takes the variable that names it out of the host's
// environment. NoPlugIn keeps the variable and leaves the device uninitialised, so the host gets
// as far as loading the plug-in.
INSTANTIATE_TEST_SUITE_P(Missing, PanelHostMissingTest,
    ::testing::Values(MissingCase { "NoDevice", true,
                          { "/usr/bin/env", "-u", "VELMORA_DEVICE", velmora::test::buildProgram("panel-host") },
                          "panel-host: no device" },
        MissingCase { "NoPlugIn", false, { velmora::test::buildProgram("panel-host") },
            "panel-host: cannot load the plug-in \\Program Files\\Velmora\\KivoPanel.dll" }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

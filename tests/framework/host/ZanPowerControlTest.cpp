// The power control on a real device: its idle time-outs, backlight requirement, notifications and idle timer, with
// the device tool acting on the device from another process.
#include "framework/host/ZanPowerControl.h"

#include "framework/base/RefPtr.h"
#include "platform/power/PowerTestSupport.h"

#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <platform/kernel.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using velmora::test::PowerDevice;
using velmora::test::powerStatus;
using velmora::test::runDeviceTool;
using velmora::test::waitUntil;

namespace {

// Records what the control asks of it, from the worker thread; its answers can be set.
class RecordingClient : public IZanPowerControlCallback {
public:
    // The question is counted whatever the answer, so a test can tell "asked and declined" from
    // "not asked at all".
    bool wantsKeepAwake() override
    {
        ++asked;
        return keepAwake;
    }
    bool onPowerOff() override { return answer("off", agreeOff); }
    bool onPowerOn() override { return answer("on", agreeOn); }

    // Returns a copy made under the lock, so a test can compare it while the worker thread may
    // still be appending.
    std::vector<std::string> heard()
    {
        std::lock_guard guard(m_lock);
        return m_heard;
    }
    // Waits for at least this many entries, not exactly this many, so the callers compare the
    // whole list afterwards to catch one too many.
    bool waitForHeard(size_t count)
    {
        return waitUntil([&] { return heard().size() >= count; });
    }

    // Atomic because the test thread sets the answers and reads the count while the worker thread
    // uses them.
    std::atomic<bool> keepAwake { false };
    std::atomic<bool> agreeOff { true };
    std::atomic<bool> agreeOn { true };
    std::atomic<int> asked { 0 };

private:
    bool answer(const char* what, const std::atomic<bool>& agree)
    {
        // The answer is read under the same lock that covers the new entry. Once heard() shows the
        // entry its answer is already fixed, so a test may change agreeOff right after
        // waitForHeard without altering it.
        std::lock_guard guard(m_lock);
        m_heard.push_back(what);
        return agree;
    }

    std::mutex m_lock;
    std::vector<std::string> m_heard;
};

// Counts the whole list, whichever process or device an entry names.
size_t requirementsHeld()
{
    return powerStatus().requirements.size();
}

} // namespace

TEST(ZanPowerControl, KeepAwakePeriodIsAThirdOfTheShortestTimeout)
{
    struct Case {
        // The three time-outs are in seconds, with 0 for none; the expected period is in
        // milliseconds.
        DWORD battery, external, wakeUp, period;
    };
    // The smallest time-out that is not 0 counts, raised to 10 s if shorter, then divided by 3 in
    // whole seconds: 60, 20, 30 gives 20 / 3 = 6, so 6000, and 5, 5, 5 gives 10 / 3 = 3, so 3000.
    // A third of 0xFFFFFFFF is 1431655765 s, which as milliseconds does not fit in a DWORD, so the
    // result stops one short of INFINITE, which a wait would take as endless.
    const Case cases[] = {
        { 60, 0, 30, 10000 }, // no external time-out: the wake-up one
        { 5, 5, 5, 3000 }, // at least 10 s
        { 60, 20, 30, 6000 }, // external power's comes first
        { 60, 60, 30, 10000 }, // not below the battery's: the wake-up one
        { 60, 60, 60, 20000 }, // neither below: the battery's
        { 60, 90, 0, 20000 }, { 0, 0, 0, 3000 }, { 31, 0, 0, 10000 }, // whole seconds: 31 / 3 = 10
        { 86400, 0, 0, 28800000 }, { 0xFFFFFFFF, 0, 0, INFINITE - 1 }, // no wrap, and still a limit
    };
    for (const Case& example : cases) {
        EXPECT_EQ(
            ZanPowerControl::keepAwakePeriodFor(example.battery, example.external, example.wakeUp), example.period)
            << example.battery << " " << example.external << " " << example.wakeUp;
    }
}

TEST(ZanPowerControl, OnlyExactOffFlagsMeanOff)
{
    struct Case {
        DWORD flags;
        bool off;
    };
    // An off flag counts when it stands alone. Joined with POWER_STATE_ON, as in the unattended
    // row, the state is on.
    const Case cases[] = {
        { POWER_STATE_UNATTENDED, true }, { POWER_STATE_OFF, true }, { POWER_STATE_IDLE, true },
        { POWER_STATE_SUSPEND, true }, { POWER_STATE_USERIDLE, true },
        { POWER_STATE_UNATTENDED | POWER_STATE_ON, false }, { POWER_STATE_ON | POWER_STATE_BACKLIGHTON, false },
        { POWER_STATE_PASSWORD | POWER_STATE_ON, false }, { POWER_STATE_RESET, false }, { POWER_STATE_CRITICAL, false },
        { POWER_STATE_BOOT, false }, { 0, false }, // the state could not be read
    };
    // Asked with both values of the second argument, the state before, because for these flags it
    // must make no difference. The password state below is the case where it decides.
    for (const Case& example : cases) {
        EXPECT_EQ(ZanPowerControl::isOffState(example.flags, false), example.off) << std::hex << example.flags;
        EXPECT_EQ(ZanPowerControl::isOffState(example.flags, true), example.off) << std::hex << example.flags;
    }
    EXPECT_TRUE(ZanPowerControl::isOffState(POWER_STATE_PASSWORD, true)) << "the password state keeps the last one";
    EXPECT_FALSE(ZanPowerControl::isOffState(POWER_STATE_PASSWORD, false));
}

TEST(ZanPowerControl, StartReadsTheDevicesIdleTimeouts)
{
    PowerDevice device;
    RefPtr<ZanPowerControl> standard(new ZanPowerControl);
    ASSERT_EQ(standard->start(), S_OK);
    // A third of 30 s, the shortest time-out in force on the device here.
    EXPECT_EQ(standard->getKeepAwakePeriod(), 10000u);
    EXPECT_EQ(standard->start(), E_UNEXPECTED) << "one worker only";
    standard->stop();

    // The external time-out of 0 drops out and 45 is below 90, so the period is 45 / 3 = 15 s.
    ASSERT_EQ(runDeviceTool({ "power", "timeouts", "90", "0", "45" }), 0);
    RefPtr<ZanPowerControl> changed(new ZanPowerControl);
    ASSERT_EQ(changed->start(), S_OK);
    EXPECT_EQ(changed->getKeepAwakePeriod(), 15000u);
}

TEST(ZanPowerControl, StartWithoutThePlatformFailsAndTheControlStillHoldsNothing)
{
    // No PowerDevice is made in this test, and without this variable start has no device to reach.
    unsetenv("VELMORA_DEVICE");
    RefPtr<ZanPowerControl> control(new ZanPowerControl);
    EXPECT_EQ(control->start(), E_FAIL);
    RecordingClient client;
    // After the failed start these calls have no result to check: the test passes if they return.
    // The client asks for level 1, so the backlight path runs too.
    control->addClient(1, &client);
    control->removeClient(&client);
    control->stop();
}

TEST(ZanPowerControl, BacklightRequirementIsHeldExactlyWhileALevelOneClientExists)
{
    PowerDevice device;
    RefPtr<ZanPowerControl> control(new ZanPowerControl);
    RecordingClient first;
    RecordingClient second;
    RecordingClient quiet;
    // The steps build on each other, so their order matters: held is the number of requirements
    // after this step and those before it.
    struct Step {
        const char* what;
        std::function<void()> action;
        size_t held;
    };
    // The control is not started: clients coming and going take and release the requirement on the
    // calling thread, so the count can be checked without waiting. A null callback is a client
    // like the others, and null removes it again.
    const Step steps[] = {
        { "a level-0 client", [&] { control->addClient(0, &quiet); }, 0 },
        { "the first level-1 client", [&] { control->addClient(1, &first); }, 1 },
        { "a second one", [&] { control->addClient(1, &second); }, 1 },
        { "the first gone", [&] { control->removeClient(&first); }, 1 },
        { "the second gone", [&] { control->removeClient(&second); }, 0 },
        { "a client without a callback", [&] { control->addClient(1, nullptr); }, 1 },
        { "removing an unknown client", [&] { control->removeClient(&first); }, 1 },
        { "the one without a callback gone", [&] { control->removeClient(nullptr); }, 0 },
        { "one again", [&] { control->addClient(1, &first); }, 1 },
    };
    for (const Step& step : steps) {
        step.action();
        EXPECT_EQ(requirementsHeld(), step.held) << step.what;
    }
    std::string status;
    ASSERT_EQ(runDeviceTool({ "power", "status" }, &status), 0);
    EXPECT_NE(status.find("BKL1: D0 held by process " + std::to_string(getpid())), std::string::npos) << status;
    // Drops the test's reference while "quiet" and "first" are still registered, so the release
    // has to come from the control itself.
    control = nullptr;
    EXPECT_EQ(requirementsHeld(), 0u) << "the control's end releases it";
}

TEST(ZanPowerControl, ClientsComingAndGoingOnTwoThreadsLeaveOneRequirementAtMost)
{
    PowerDevice device;
    RefPtr<ZanPowerControl> control(new ZanPowerControl);
    RecordingClient first;
    RecordingClient second;
    // Ends with an add, so each thread leaves its client registered. During the rounds the number
    // of level-1 clients keeps passing between 0, 1 and 2, which is where an unguarded take or
    // release would go wrong.
    auto churn = [&](RecordingClient* client) {
        for (int round = 0; round < 200; ++round) {
            control->addClient(1, client);
            control->removeClient(client);
        }
        control->addClient(1, client);
    };
    std::thread other(churn, &second);
    churn(&first);
    other.join();
    EXPECT_EQ(requirementsHeld(), 1u);
    // One level-1 client is left, so the requirement must outlive this removal. A second one taken
    // by mistake in the rounds would still be counted after the last removal.
    control->removeClient(&first);
    EXPECT_EQ(requirementsHeld(), 1u);
    control->removeClient(&second);
    EXPECT_EQ(requirementsHeld(), 0u) << "no requirement was taken twice and forgotten";
}

TEST(ZanPowerControl, DeviceStateChangesReachTheClientsAndARefusalIsAskedAgain)
{
    PowerDevice device;
    RefPtr<ZanPowerControl> control(new ZanPowerControl);
    RecordingClient client;
    // The client refuses at first, so the control does not record the off state and has a reason
    // to ask again.
    client.agreeOff = false;
    control->addClient(0, &client);
    ASSERT_EQ(control->start(), S_OK);

    ASSERT_EQ(runDeviceTool({ "power", "backlight", "off" }), 0);
    // The refusal must have been given before agreeOff changes on the next line, or the first
    // question could already be agreed to.
    ASSERT_TRUE(client.waitForHeard(1));
    client.agreeOff = true;
    // Any notification makes the control look again; external power is one.
    ASSERT_EQ(runDeviceTool({ "power", "ac", "on" }), 0);
    ASSERT_TRUE(client.waitForHeard(2));
    // Now off is recorded: a further notification in the same state tells nobody anything.
    ASSERT_EQ(runDeviceTool({ "power", "ac", "off" }), 0);
    ASSERT_EQ(runDeviceTool({ "power", "backlight", "on" }), 0);
    ASSERT_TRUE(client.waitForHeard(3));
    // An extra "off" from the second external power change would stand before "on" and show here.
    EXPECT_EQ(client.heard(), (std::vector<std::string> { "off", "off", "on" }));
    EXPECT_EQ(client.asked, 0) << "the period never ran out";
}

TEST(ZanPowerControl, GoingOffReleasesTheBacklightAndComingBackTakesItAgain)
{
    PowerDevice device;
    RefPtr<ZanPowerControl> control(new ZanPowerControl);
    RecordingClient application;
    // The backlight client's refusal does not keep the control from going off: the backlight is let go.
    application.agreeOff = false;
    control->addClient(1, &application);
    ASSERT_EQ(control->start(), S_OK);
    ASSERT_EQ(requirementsHeld(), 1u);

    ASSERT_EQ(runDeviceTool({ "power", "backlight", "off" }), 0);
    ASSERT_TRUE(application.waitForHeard(1));
    // The client's entry is written before the control acts on the answer, so the release may come
    // a little later and is waited for.
    EXPECT_TRUE(waitUntil([] { return requirementsHeld() == 0; }));
    ASSERT_EQ(runDeviceTool({ "power", "backlight", "on" }), 0);
    ASSERT_TRUE(application.waitForHeard(2));
    EXPECT_TRUE(waitUntil([] { return requirementsHeld() == 1; }));
    EXPECT_EQ(application.heard(), (std::vector<std::string> { "off", "on" }));
}

TEST(ZanPowerControl, KeepAwakeClientResetsTheIdleTimerEachPeriodButNotWhileOff)
{
    PowerDevice device;
    ASSERT_EQ(runDeviceTool({ "power", "timeouts", "5", "5", "5" }), 0);
    // Holds the tick count still, so the tick stored with a reset can be compared exactly. It
    // applies beyond this control and is given back at the end of the test.
    velmora::platform::setTickCountForTest(true, 777000);
    RefPtr<ZanPowerControl> control(new ZanPowerControl);
    RecordingClient sleepy;
    RecordingClient player;
    player.keepAwake = true;
    control->addClient(0, &sleepy);
    control->addClient(0, &player);
    // Taken before start, so the measured time cannot come out shorter than the worker's own wait.
    auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(control->start(), S_OK);
    ASSERT_EQ(control->getKeepAwakePeriod(), 3000u);

    ASSERT_TRUE(waitUntil([] { return powerStatus().idleTimerResets >= 1; }));
    // Allows 100 ms of tolerance below the 3000 ms period.
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(2900)) << "not before the period";
    EXPECT_EQ(powerStatus().lastIdleTimerResetTick, 777000u);
    EXPECT_GE(sleepy.asked, 1) << "asked in order, before the client that wants it";
    EXPECT_GE(player.asked, 1);

    ASSERT_EQ(runDeviceTool({ "power", "backlight", "off" }), 0);
    ASSERT_TRUE(player.waitForHeard(1));
    // Both clients agree to going off. The counts are taken after that was heard, because the
    // periods before it may have added more than one.
    ULONGLONG resets = powerStatus().idleTimerResets;
    int asked = player.asked;
    // Longer than the 3000 ms period, so a worker that still counted would have asked and reset
    // once by now.
    std::this_thread::sleep_for(std::chrono::milliseconds(3500));
    EXPECT_EQ(powerStatus().idleTimerResets, resets) << "an idle device is not kept awake";
    EXPECT_EQ(player.asked, asked);
    velmora::platform::setTickCountForTest(false, 0);
}

TEST(ZanPowerControl, StopEndsTheWorkerAndItsNotificationRequest)
{
    PowerDevice device;
    RefPtr<ZanPowerControl> control(new ZanPowerControl);
    RecordingClient client;
    control->addClient(1, &client);
    ASSERT_EQ(control->start(), S_OK);
    velmora::platform::DevicePowerStatus running = powerStatus();
    ASSERT_EQ(running.notificationRequests.size(), 1u);
    EXPECT_EQ(running.notificationRequests[0].processId, static_cast<DWORD>(getpid()));
    EXPECT_EQ(device.queueRecords().size(), 1u);

    // The checks below do not wait, so stop must have finished its clean-up when it returns. The
    // requirement goes although the client is still registered.
    control->stop();
    velmora::platform::DevicePowerStatus stopped = powerStatus();
    EXPECT_TRUE(stopped.notificationRequests.empty());
    EXPECT_TRUE(stopped.requirements.empty());
    EXPECT_TRUE(device.queueRecords().empty());
    // Stopped, the control hears nothing more and a second stop changes nothing.
    ASSERT_EQ(runDeviceTool({ "power", "backlight", "off" }), 0);
    control->stop();
    EXPECT_TRUE(client.heard().empty());
}

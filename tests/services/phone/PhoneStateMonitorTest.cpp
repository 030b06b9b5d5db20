// Call events from the phone state values, driven from another process by the device tool as a phone's network
// would drive them.
#include "support/TempDevice.h"

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <gtest/gtest.h>
#include <mutex>
#include <platform/shell.h>
#include <services/phone/DialNumber.h>
#include <services/phone/PhoneStateMonitor.h>
#include <string>
#include <vector>

using velmora::test::runDeviceTool;

namespace {

class CallRecorder : public IPhoneCallListener {
public:
    void onMissedCall() override { record("missed"); }
    void onIncomingCall() override { record("incoming"); }
    void onOutgoingCall() override { record("outgoing"); }
    void onCallEnded() override { record("ended"); }

    // The events once there are at least count of them (or after a generous time-out).
    std::vector<std::string> waitFor(size_t count)
    {
        std::unique_lock<std::mutex> hold(m_lock);
        m_changed.wait_for(hold, std::chrono::seconds(20), [&] { return m_events.size() >= count; });
        return m_events;
    }

private:
    void record(const char* event)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_events.push_back(event);
        m_changed.notify_all();
    }

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<std::string> m_events;
};

using Events = std::vector<std::string>;

// A device the device tool acts on.
struct PhoneDevice : velmora::test::TempDevice {
    PhoneDevice() { std::filesystem::create_directories(root() / ".device"); }
};

class PhoneStateMonitorTest : public ::testing::Test {
protected:
    void SetUp() override { PhoneStateMonitor::instance()->addListener(&m_recorder); }
    void TearDown() override { PhoneStateMonitor::instance()->removeListener(&m_recorder); }

    static void tool(const std::vector<std::string>& args) { ASSERT_EQ(runDeviceTool(args), 0) << args[0] << " " << args[1]; }

    PhoneDevice m_device;
    CallRecorder m_recorder;
};

} // namespace

TEST_F(PhoneStateMonitorTest, AnsweredIncomingCallRingsThenEndsOnce)
{
    tool({ "call", "incoming", "+46701234567", "--name", "Anna Berg" });
    tool({ "call", "answer" });
    tool({ "call", "end" });
    // Neither the ring's bit nor its clearing at the answer looks like the end of a call.
    EXPECT_EQ(m_recorder.waitFor(2), (Events { "incoming", "ended" }));
}

TEST_F(PhoneStateMonitorTest, PlacedCallsEndWhenConnectedOrGivenUp)
{
    ASSERT_TRUE(dialNumber(L"555 0100"));
    EXPECT_FALSE(dialNumber(L"555 0199")) << "one call at a time";
    tool({ "call", "answer" });
    tool({ "call", "end" });
    ASSERT_EQ(m_recorder.waitFor(2), (Events { "outgoing", "ended" }));

    ASSERT_TRUE(dialNumber(L"555 0101"));
    tool({ "call", "end" });
    EXPECT_EQ(m_recorder.waitFor(4), (Events { "outgoing", "ended", "outgoing", "ended" }));
}

TEST_F(PhoneStateMonitorTest, MissedCallsCountedAndEveryGrowthOfTheCountReported)
{
    tool({ "call", "incoming", "555" });
    tool({ "call", "miss" });
    tool({ "call", "incoming", "556" });
    tool({ "call", "end" }); // never answered: missed as well
    ASSERT_EQ(m_recorder.waitFor(4), (Events { "incoming", "missed", "incoming", "missed" }));
    DWORD count = 0;
    ASSERT_EQ(RegistryGetDWORD(HKEY_CURRENT_USER, L"System\\State\\Phone", L"Missed Call Count", &count), S_OK);
    EXPECT_EQ(count, 2u);

    // 2 -> 3 tells once; 3 -> 0 tells nobody but is kept, so 0 -> 1 tells again.
    for (const char* value : { "3", "0", "1" })
        tool({ "reg", "set", "HKCU", "System\\State\\Phone", "Missed Call Count", "dword", value });
    EXPECT_EQ(m_recorder.waitFor(6), (Events { "incoming", "missed", "incoming", "missed", "missed", "missed" }));
}

TEST_F(PhoneStateMonitorTest, EmptyOrUndiallableNumbersAreNeverDialled)
{
    EXPECT_FALSE(dialNumber(L""));
    EXPECT_FALSE(dialNumber(L"555;reboot"));
    EXPECT_FALSE(dialNumber(std::wstring(L"555\0" L"1", 5)));
    std::string log;
    ASSERT_EQ(runDeviceTool({ "call", "log" }, &log), 0);
    EXPECT_EQ(log, "");
}

TEST(PhoneStateMonitorLifetime, LastListenerEndsTheMonitorAndANewOneWorksAsTheFirst)
{
    PhoneDevice device;
    CallRecorder first;
    CallRecorder second;
    PhoneStateMonitor* monitor = PhoneStateMonitor::instance();
    monitor->addListener(&first);
    monitor->addListener(&first);
    monitor->addListener(nullptr);
    monitor->addListener(&second);
    ASSERT_EQ(runDeviceTool({ "call", "incoming", "555" }), 0);
    EXPECT_EQ(first.waitFor(1), (Events { "incoming" })) << "a listener added twice hears once";
    EXPECT_EQ(second.waitFor(1), (Events { "incoming" }));
    monitor->removeListener(&first);
    monitor->removeListener(&second);

    CallRecorder third;
    PhoneStateMonitor::instance()->addListener(&third);
    ASSERT_EQ(runDeviceTool({ "call", "end" }), 0);
    // The new monitor starts from a count of 0, so the first count it hears is a missed call.
    EXPECT_EQ(third.waitFor(1), (Events { "missed" }));
    PhoneStateMonitor::instance()->removeListener(&third);
}

// A listener that leaves as it is told the call ended: the monitor it ends is deleted only once the callback is
// over, and the next monitor hears the next call.
TEST(PhoneStateMonitorLifetime, TheLastListenerMayLeaveWhileItIsTold)
{
    class LeavingRecorder : public CallRecorder {
    public:
        void onCallEnded() override
        {
            CallRecorder::onCallEnded();
            PhoneStateMonitor::instance()->removeListener(this);
        }
    };
    PhoneDevice device;
    LeavingRecorder leaving;
    PhoneStateMonitor::instance()->addListener(&leaving);
    ASSERT_EQ(runDeviceTool({ "call", "incoming", "555" }), 0);
    ASSERT_EQ(runDeviceTool({ "call", "answer" }), 0);
    ASSERT_EQ(runDeviceTool({ "call", "end" }), 0);
    EXPECT_EQ(leaving.waitFor(2), (Events { "incoming", "ended" }));

    CallRecorder next;
    PhoneStateMonitor::instance()->addListener(&next);
    ASSERT_EQ(runDeviceTool({ "call", "incoming", "556" }), 0);
    EXPECT_EQ(next.waitFor(1), (Events { "incoming" }));
    PhoneStateMonitor::instance()->removeListener(&next);
}

// The Bluetooth monitor driven from another process by the device tool, as a paired car kit would drive it.
#include "support/TempDevice.h"

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <gtest/gtest.h>
#include <mutex>
#include <platform/bluetooth.h>
#include <platform/power.h>
#include <platform/shell.h>
#include <services/device/BluetoothMonitor.h>
#include <string>
#include <vector>

using velmora::test::runDeviceTool;

namespace {

// Drives the Bluetooth monitor through state flags, paired devices and remote keys that the device
// tool sets from another process. The recorder turns the three kinds of callback into short texts
// in one list, so the tests can compare the order across kinds as well. The tests wait for a
// number of events and compare the whole list. Each test makes its device first, because the
// monitor reads the state when it is constructed.
class BluetoothRecorder : public IBluetoothListener {
public:
    void onStateChanged(unsigned int oldBits, unsigned int newBits) override
    {
        record("state " + std::to_string(oldBits) + "->" + std::to_string(newBits));
    }
    void onRemoteCommand(int code) override { record("key " + std::to_string(code)); }
    void onDevicesChanged(unsigned int mask) override { record("devices " + std::to_string(mask)); }

    // Waits for at least this many events, 20 seconds at most, and returns a copy made under the
    // lock. The count includes events of earlier waits, so a later call in the same test asks for
    // the total.
    std::vector<std::string> waitFor(size_t count)
    {
        std::unique_lock<std::mutex> hold(m_lock);
        m_changed.wait_for(hold, std::chrono::seconds(20), [&] { return m_events.size() >= count; });
        return m_events;
    }

private:
    void record(const std::string& event)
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

struct CarKitDevice : velmora::test::TempDevice {
    // The base class is constructed before this body runs, so root() can be used here.
    CarKitDevice() { std::filesystem::create_directories(root() / ".device"); }
};

// ASSERT_EQ in a helper leaves the helper and not the test, so a failed command is reported while
// the test runs on. The arguments must be at least two, since the failure text reads args[1].
void tool(const std::vector<std::string>& args)
{
    ASSERT_EQ(runDeviceTool(args), 0) << args[0] << " " << args[1];
}

const char* const kKit = "00:1a:7d:da:71:13";
// The six bytes of the kit's text as one number, the first pair being the highest.
constexpr std::uint64_t kKitAddress = 0x001a7dda7113;
const char* const kPhone = "00:1a:7d:da:71:14";

} // namespace

TEST(BluetoothMonitor, StateFlagsGiveTheBitsAndOnlyChangesAreTold)
{
    CarKitDevice device;
    BluetoothMonitor monitor;
    BluetoothRecorder recorder;
    monitor.addListener(&recorder);
    // Added a second time on purpose: the list expected below still holds each change once.
    monitor.addListener(&recorder);
    // Six writes give four events: the second 0x21 repeats the first, and 0x11 gives the same 5 as
    // 0x21.
    for (const char* flags : { "0x1", "0x5", "0x21", "0x21", "0x11", "0" })
        tool({ "bt", "state", flags });
    // 0x5: on and stereo audio; 0x21 and 0x11: on and hands-free; none of them reachable without devices.
    EXPECT_EQ(recorder.waitFor(4), (Events { "state 0->1", "state 1->3", "state 3->5", "state 5->0" }));
    EXPECT_EQ(monitor.getState(), 0u);
    // The recorder is declared after the monitor and so destroyed before it; the monitor is
    // stopped while the recorder still exists.
    monitor.stop();
}

TEST(BluetoothMonitor, PairedDevicesWithNamesAndTheirReachability)
{
    CarKitDevice device;
    tool({ "bt", "reachable", kKit, "yes" });
    tool({ "bt", "reachable", kPhone, "no" });
    BluetoothMonitor monitor;
    BluetoothRecorder recorder;
    monitor.addListener(&recorder);
    tool({ "bt", "a2dp", kKit, "Car Kit" });
    ASSERT_EQ(recorder.waitFor(1), (Events { "devices 1" }));
    std::uint64_t address = 0;
    std::wstring name;
    monitor.getDevice(BluetoothMonitor::StereoAudioDevice, &address, &name);
    EXPECT_EQ(address, kKitAddress);
    EXPECT_EQ(name, L"Car Kit");

    // The state becomes 11: 3 for on and stereo audio as in the test above, and 8 for the
    // reachable kit.
    tool({ "bt", "state", "0x5" });
    tool({ "bt", "gateway", kPhone, "Phone" });
    // Without the kit the 8 goes, so 11 falls to 3, and this is told before the changed device,
    // mask 1. The phone added no state event, only mask 2.
    tool({ "bt", "a2dp", "none" });
    // The kit answers lookups, so stereo audio with it is reachable; the phone does not answer.
    EXPECT_EQ(recorder.waitFor(5), (Events { "devices 1", "state 0->11", "devices 2", "state 11->3", "devices 1" }));
    monitor.getDevice(BluetoothMonitor::AudioGatewayDevice, &address, &name);
    EXPECT_EQ(name, L"Phone");
    // 3 names neither device; both outputs must be overwritten, not left with the phone's values.
    monitor.getDevice(3, &address, &name);
    EXPECT_EQ(address, 0u);
    EXPECT_EQ(name, L"");
    monitor.stop();
}

TEST(BluetoothMonitor, ReadsTheStateAtStartAndAnAddressOfAnotherSizeIsNoDevice)
{
    CarKitDevice device;
    tool({ "bt", "reachable", kKit, "yes" });
    tool({ "bt", "a2dp", kKit, "Car Kit" });
    tool({ "bt", "state", "0x5" });
    tool({ "reg", "set", "HKLM", "Software\\Microsoft\\Bluetooth\\AudioGateway\\Devices\\1", "Address", "binary",
        "14711ada1a00" });
    BluetoothMonitor monitor;
    EXPECT_EQ(monitor.getState(), 11u);
    // Both start with a value, so the checks show that getDevice cleared them.
    std::uint64_t address = 1;
    std::wstring name = L"x";
    monitor.getDevice(BluetoothMonitor::AudioGatewayDevice, &address, &name);
    EXPECT_EQ(address, 0u) << "6 bytes are no address";
    EXPECT_EQ(name, L"");

    BluetoothRecorder recorder;
    monitor.addListener(&recorder);
    monitor.requestRefresh();
    EXPECT_EQ(recorder.waitFor(1), (Events { "state 11->11" })) << "a refresh is answered also without a change";
    monitor.stop();
}

TEST(BluetoothMonitor, RemoteKeysReachTheListenersWithTheirCodes)
{
    CarKitDevice device;
    BluetoothMonitor monitor;
    BluetoothRecorder recorder;
    monitor.addListener(&recorder);
    // A message that is no key, straight into the queue.
    MSGQUEUEOPTIONS options { sizeof(MSGQUEUEOPTIONS), 0, 0, 24, FALSE };
    // Opened for writing, with messages of at most 24 bytes, which is just what the six DWORDs
    // below take.
    HANDLE writer = CreateMsgQueue(L"Avrcp10MsgQ", &options);
    ASSERT_NE(writer, nullptr);
    DWORD other[6] = { 123, 68 };
    ASSERT_TRUE(WriteMsgQueue(writer, other, sizeof other, 0, 0));
    CloseMsgQueue(writer);
    // Twelve keys give ten events. Between rewind as 7 and backward as 8 there is a single event,
    // 9, for three keys; the other two are not told.
    for (const char* key : { "volume-up", "volume-down", "mute", "play", "stop", "pause", "record", "rewind",
             "fast-forward", "eject", "0x4B", "backward" })
        tool({ "bt", "key", key });
    EXPECT_EQ(recorder.waitFor(10),
        (Events { "key 0", "key 1", "key 2", "key 3", "key 4", "key 5", "key 6", "key 7", "key 9", "key 8" }));
    monitor.stop();
    EXPECT_NE(runDeviceTool({ "bt", "key", "play" }), 0) << "no one reads the keys once the monitor stopped";
}

TEST(BluetoothMonitor, FailedNotificationsLeaveTheOtherInputsWorking)
{
    // The process's notifications follow the first device; on a second one they cannot be registered.
    CarKitDevice first;
    // Held open until the end, so the process's notifications stay with the first device while the
    // monitor runs on the second. The callback is empty because only the registration matters.
    HREGNOTIFY elsewhere = nullptr;
    ASSERT_EQ(RegistryNotifyCallback(HKEY_LOCAL_MACHINE, L"System\\State\\Hardware", L"Bluetooth",
                  [](HREGNOTIFY, DWORD_PTR, const PBYTE, const UINT) {}, 0, nullptr, &elsewhere),
        S_OK);
    {
        CarKitDevice second;
        tool({ "bt", "state", "0x1" });
        BluetoothMonitor monitor;
        EXPECT_EQ(monitor.getState(), 1u) << "the state is read although it cannot be watched";
        BluetoothRecorder recorder;
        monitor.addListener(&recorder);
        tool({ "bt", "key", "pause" });
        EXPECT_EQ(recorder.waitFor(1), (Events { "key 5" }));
        monitor.stop();
    }
    RegistryCloseNotification(elsewhere);
}

// The device's power state, requirements, idle timer and notifications, driven by the device tool as the world
// drives a real device.
#include "PowerTestSupport.h"

#include <cstring>
#include <gtest/gtest.h>
#include <platform/kernel.h>
#include <platform/registry.h>
#include <platform/shell.h>
#include <string>
#include <unistd.h>

using velmora::test::PowerDevice;
using velmora::test::powerStatus;
using velmora::test::queueOptions;
using velmora::test::runDeviceTool;

namespace {

// Tests compare flags for equality, so a lit device has to report both bits and nothing else.
constexpr DWORD kOn = POWER_STATE_ON | POWER_STATE_BACKLIGHTON;

struct PowerState {
    std::wstring name;
    DWORD flags;
};

PowerState systemState()
{
    // EXPECT lets the test run on after a failed call, so name and flags start empty and a failure
    // yields an empty state, not leftover memory.
    WCHAR name[MAX_PATH] = L"";
    DWORD flags = 0;
    EXPECT_EQ(GetSystemPowerState(name, MAX_PATH, &flags), static_cast<DWORD>(ERROR_SUCCESS));
    return { name, flags };
}

DWORD idleTimeout(UINT action)
{
    // The start value is one no test expects: if the call left it untouched, it could not pass for
    // a real time-out, not even for the external one, whose default is 0.
    DWORD seconds = 0xFFFFFFFF;
    EXPECT_TRUE(SystemParametersInfoW(action, 0, &seconds, 0));
    return seconds;
}

// A copy of one POWER_BROADCAST, independent of the read buffer. The payload stays raw bytes
// because its meaning depends on message: a null-terminated state name for PBT_TRANSITION, a
// POWER_BROADCAST_POWER_INFO for PBT_POWERINFOCHANGE.
struct Notification {
    DWORD message;
    DWORD flags;
    std::string payload;
};

// The next notification in the queue, which the tool has sent before it returned.
std::optional<Notification> nextNotification(HANDLE queue)
{
    // The tests here create their read ends with a maximum message of 536 bytes, so the two sizes
    // have to change together.
    BYTE buffer[536];
    DWORD size = 0;
    DWORD flags = 0;
    // The time-out of 0 makes an empty queue answer at once. Tests use the resulting nullopt as
    // proof that nothing was sent; a read that fails for another reason looks the same.
    if (!ReadMsgQueue(queue, buffer, sizeof buffer, &size, 0, &flags)) return std::nullopt;
    const auto* broadcast = reinterpret_cast<const POWER_BROADCAST*>(buffer);
    // Length counts only the bytes behind the fixed fields, so the header is measured up to
    // SystemPowerState and not with sizeof, which would include the start of the payload.
    size_t header = offsetof(POWER_BROADCAST, SystemPowerState);
    EXPECT_EQ(size, header + broadcast->Length);
    return Notification { broadcast->Message, broadcast->Flags,
        std::string(reinterpret_cast<const char*>(buffer) + header, size - header) };
}

std::wstring stateName(const std::string& payload)
{
    // The payload ends with a terminator that is not part of the name: "useridle" arrives as 9
    // characters and 8 are kept. It must hold at least that terminator.
    return std::wstring(reinterpret_cast<const wchar_t*>(payload.data()), payload.size() / sizeof(wchar_t) - 1);
}

DWORD batteryMain()
{
    DWORD value = 0;
    EXPECT_EQ(RegistryGetDWORD(HKEY_LOCAL_MACHINE, L"System\\State\\Battery", L"Main", &value), S_OK);
    return value;
}

} // namespace

TEST(PowerState, FreshDeviceIsOnWithItsDefaultTimeouts)
{
    PowerDevice device;
    PowerState state = systemState();
    EXPECT_EQ(state.name, L"on");
    EXPECT_EQ(state.flags, kOn);
    EXPECT_EQ(idleTimeout(SPI_GETBATTERYIDLETIMEOUT), 60u);
    EXPECT_EQ(idleTimeout(SPI_GETEXTERNALIDLETIMEOUT), 0u);
    EXPECT_EQ(idleTimeout(SPI_GETWAKEUPIDLETIMEOUT), 30u);

    DWORD value = 0;
    EXPECT_FALSE(SystemParametersInfoW(1, 0, &value, 0)) << "only the idle time-outs are offered";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(SystemParametersInfoW(SPI_GETBATTERYIDLETIMEOUT, 0, nullptr, 0));
    // "on" needs three characters with its terminator, so a buffer of two is just too short. The
    // call must then leave an empty string and not a cut-off name.
    WCHAR tooShort[2];
    DWORD flags = 0;
    EXPECT_EQ(GetSystemPowerState(tooShort, 2, &flags), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(tooShort[0], L'\0');
    EXPECT_EQ(GetSystemPowerState(nullptr, 0, nullptr), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

    // Without this variable no device is found, so the step stands after all checks that need one.
    unsetenv("VELMORA_DEVICE");
    EXPECT_EQ(GetSystemPowerState(nullptr, 0, &flags), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    EXPECT_FALSE(SystemParametersInfoW(SPI_GETBATTERYIDLETIMEOUT, 0, &value, 0));
}

TEST(PowerState, DamagedStateFileGivesDefaults)
{
    // The content of a state file and the values that must be read from it; what names the case in
    // a failure.
    struct Case {
        const char* what;
        std::string content;
        DWORD flags;
        DWORD batteryTimeout;
        DWORD wakeUpTimeout;
    };
    // Each line of the file counts by itself. In "good lines kept" the backlight is off despite
    // the carriage return and 20 is taken, while "7x" is no number, so the wake-up time-out stays
    // at 30. The explicit length of the binary case keeps its leading null byte, which would
    // otherwise end the string at once.
    const Case cases[] = {
        { "binary", std::string("\x00\xFF\x13garbage\n\n\x7F", 14), kOn, 60, 30 },
        { "bad values", "backlight dim\nbattery-idle-timeout -5\nwakeup-idle-timeout 99999999999\n", kOn, 60, 30 },
        { "good lines kept", "nonsense\nbacklight off\r\nbattery-idle-timeout 20\nwakeup-idle-timeout 7x\n",
            POWER_STATE_USERIDLE, 20, 30 },
        { "empty", "", kOn, 60, 30 },
        { "huge", std::string(100000, 'b'), kOn, 60, 30 },
    };
    for (const Case& example : cases) {
        // A new device for each case keeps the rewritten file of one case from reaching the next.
        PowerDevice device;
        device.write(".device/run/power/state", example.content);
        EXPECT_EQ(systemState().flags, example.flags) << example.what;
        EXPECT_EQ(idleTimeout(SPI_GETBATTERYIDLETIMEOUT), example.batteryTimeout) << example.what;
        EXPECT_EQ(idleTimeout(SPI_GETWAKEUPIDLETIMEOUT), example.wakeUpTimeout) << example.what;
        // A change rewrites the file whole.
        EXPECT_EQ(runDeviceTool({ "power", "timeouts", "9", "8", "7" }), 0) << example.what;
        // The second of the three numbers is the time-out on external power.
        EXPECT_EQ(idleTimeout(SPI_GETEXTERNALIDLETIMEOUT), 8u) << example.what;
        // Setting time-outs must carry over what was read before: in "good lines kept" the
        // backlight is still off after the rewrite.
        EXPECT_EQ(systemState().flags, example.flags) << example.what;
    }
}

// Two requests on two queues show that a message goes only to those who asked for its kind. The
// steps build on each other: each check that nothing arrived relies on the earlier messages having
// been read.
TEST(PowerState, BacklightCommandChangesTheStateAndNotifiesWhoAsked)
{
    PowerDevice device;
    MSGQUEUEOPTIONS readEnd = queueOptions(true, 4, 536);
    HANDLE transitions = CreateMsgQueue(nullptr, &readEnd);
    HANDLE resumes = CreateMsgQueue(nullptr, &readEnd);
    ASSERT_TRUE(transitions && resumes);
    HANDLE asked = RequestPowerNotifications(transitions, PBT_TRANSITION | PBT_RESUME | PBT_POWERINFOCHANGE);
    HANDLE resumesOnly = RequestPowerNotifications(resumes, PBT_RESUME);
    ASSERT_TRUE(asked && resumesOnly);
    EXPECT_EQ(powerStatus().notificationRequests.size(), 2u);

    ASSERT_EQ(runDeviceTool({ "power", "backlight", "off" }), 0);
    EXPECT_EQ(systemState().name, L"useridle");
    EXPECT_EQ(systemState().flags, POWER_STATE_USERIDLE);
    std::optional<Notification> off = nextNotification(transitions);
    ASSERT_TRUE(off);
    EXPECT_EQ(off->message, PBT_TRANSITION);
    EXPECT_EQ(off->flags, POWER_STATE_USERIDLE);
    EXPECT_EQ(stateName(off->payload), L"useridle");
    EXPECT_FALSE(nextNotification(resumes)) << "a request hears only the kinds it asked for";

    ASSERT_EQ(runDeviceTool({ "power", "backlight", "off" }), 0);
    // The queue is empty here, which also shows that the first command sent a single message.
    EXPECT_FALSE(nextNotification(transitions)) << "no change, no transition";

    ASSERT_TRUE(StopPowerNotifications(asked));
    // The first stop used up the handle, so the second has to fail.
    EXPECT_FALSE(StopPowerNotifications(asked));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    ASSERT_EQ(runDeviceTool({ "power", "backlight", "on" }), 0);
    // The state still changes when nobody listens; only the message is missing.
    EXPECT_EQ(systemState().flags, kOn);
    EXPECT_FALSE(nextNotification(transitions)) << "a stopped request hears nothing";

    EXPECT_EQ(RequestPowerNotifications(transitions, 0), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    MSGQUEUEOPTIONS writeEnd = queueOptions(false);
    HANDLE writer = CreateMsgQueue(L"w", &writeEnd);
    EXPECT_EQ(RequestPowerNotifications(writer, PBT_TRANSITION), nullptr) << "notifications need a read end";
    CloseMsgQueue(writer);
    StopPowerNotifications(resumesOnly);
    CloseMsgQueue(transitions);
    CloseMsgQueue(resumes);
}

// userData points to the test's std::atomic<int>, which must outlive the registration. The counter
// is atomic because the call may come on another thread while the test polls it.
void recordNotification(HREGNOTIFY, DWORD_PTR userData, const PBYTE, const UINT)
{
    reinterpret_cast<std::atomic<int>*>(userData)->fetch_add(1);
}

TEST(PowerState, AcCommandSetsTheBatteryBitAndNotifies)
{
    PowerDevice device;
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"System\\State\\Battery", 0, nullptr, REG_OPTION_NON_VOLATILE,
                  KEY_WRITE, nullptr, &key, nullptr),
        ERROR_SUCCESS);
    // 0x5 has bits 0x1 and 0x4 set and 0x2 clear. Connecting power must give 0x5 | 0x2 = 0x7 and
    // removing it 0x5 again, so a command that overwrote the other bits would show.
    DWORD seeded = 0x5;
    ASSERT_EQ(
        RegSetValueExW(key, L"Main", 0, REG_DWORD, reinterpret_cast<BYTE*>(&seeded), sizeof seeded), ERROR_SUCCESS);
    RegCloseKey(key);
    std::atomic<int> changes { 0 };
    // The mask limits the callback to changes of bit 0x2. It is registered after the seed value is
    // written, so that write is not counted.
    NOTIFICATIONCONDITION externalPowerBit { REG_CT_ANYTHING, 0x2, { 0, nullptr } };
    HREGNOTIFY notification = nullptr;
    ASSERT_EQ(RegistryNotifyCallback(HKEY_LOCAL_MACHINE, L"System\\State\\Battery", L"Main", recordNotification,
                  reinterpret_cast<DWORD_PTR>(&changes), &externalPowerBit, &notification),
        S_OK);
    MSGQUEUEOPTIONS readEnd = queueOptions(true, 4, 536);
    HANDLE queue = CreateMsgQueue(nullptr, &readEnd);
    HANDLE request = RequestPowerNotifications(queue, PBT_POWERINFOCHANGE);
    ASSERT_TRUE(queue && request);

    ASSERT_EQ(runDeviceTool({ "power", "ac", "on" }), 0);
    EXPECT_EQ(batteryMain(), 0x7u) << "only bit 0x2 changes";
    std::optional<Notification> connected = nextNotification(queue);
    ASSERT_TRUE(connected);
    EXPECT_EQ(connected->message, PBT_POWERINFOCHANGE);
    ASSERT_EQ(connected->payload.size(), sizeof(POWER_BROADCAST_POWER_INFO));
    EXPECT_EQ(static_cast<BYTE>(connected->payload[0]), AC_LINE_ONLINE);
    // The queue message is there once the tool has returned, but the callback may come later, so
    // the count is polled.
    EXPECT_TRUE(velmora::test::waitUntil([&] { return changes == 1; })) << "the registry notification fired";
    EXPECT_TRUE(powerStatus().externalPower);
    EXPECT_EQ(systemState().flags, kOn) << "external power is no power state";

    ASSERT_EQ(runDeviceTool({ "power", "ac", "off" }), 0);
    EXPECT_EQ(batteryMain(), 0x5u);
    std::optional<Notification> removed = nextNotification(queue);
    ASSERT_TRUE(removed);
    EXPECT_EQ(static_cast<BYTE>(removed->payload[0]), AC_LINE_OFFLINE);
    // The counter is not reset in between: one change for connecting plus one for removing makes
    // 2.
    EXPECT_TRUE(velmora::test::waitUntil([&] { return changes == 2; }));
    EXPECT_FALSE(powerStatus().externalPower);

    RegistryCloseNotification(notification);
    StopPowerNotifications(request);
    CloseMsgQueue(queue);
}

TEST(PowerState, RequirementsAndIdleResetsAreRecordedForTheStatus)
{
    PowerDevice device;
    HANDLE requirement = SetPowerRequirement(L"BKL1:", D0, POWER_NAME, nullptr, 0);
    ASSERT_NE(requirement, nullptr);
    std::string status;
    ASSERT_EQ(runDeviceTool({ "power", "status" }, &status), 0);
    EXPECT_NE(
        status.find("power requirements: 1\n  BKL1: D0 held by process " + std::to_string(getpid())), std::string::npos)
        << status;
    // The refused stop must leave the requirement in place, as the successful release on the next
    // line confirms.
    EXPECT_FALSE(StopPowerNotifications(requirement)) << "a requirement is no notification request";
    EXPECT_EQ(ReleasePowerRequirement(requirement), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(ReleasePowerRequirement(requirement), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_TRUE(powerStatus().requirements.empty());

    // state is an int so that the table can hold values outside the enumeration; the cast happens
    // at the call.
    struct Bad {
        const wchar_t* device;
        int state;
        ULONG flags;
    };
    // Each entry departs in one point from the call accepted above: the device name is null, empty
    // or has a line break, the state lies just beyond D0 to D4 (0 to 4), or POWER_NAME is missing.
    const Bad refused[] = {
        { nullptr, D0, POWER_NAME },
        { L"", D0, POWER_NAME },
        { L"BKL1:\n", D0, POWER_NAME },
        { L"BKL1:", 5, POWER_NAME },
        { L"BKL1:", -1, POWER_NAME },
        { L"BKL1:", D0, 0 },
    };
    for (const Bad& example : refused) {
        // Clears the error of the previous round, which would otherwise satisfy the check even if
        // this call set none.
        SetLastError(0);
        EXPECT_EQ(SetPowerRequirement(
                      example.device, static_cast<CEDEVICE_POWER_STATE>(example.state), example.flags, nullptr, 0),
            nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }

    // A fixed tick makes the status text predictable. Both resets happen at 424242, and the
    // override ends before the tool runs.
    velmora::platform::setTickCountForTest(true, 424242);
    SystemIdleTimerReset();
    SystemIdleTimerReset();
    velmora::platform::setTickCountForTest(false, 0);
    // "power" without a further word prints the status too.
    ASSERT_EQ(runDeviceTool({ "power" }, &status), 0);
    EXPECT_NE(status.find("idle timer resets: 2, last at tick 424242\n"), std::string::npos) << status;
}

TEST(PowerCommand, RefusesBadRequests)
{
    PowerDevice device;
    // Unknown words, missing or surplus arguments and bad numbers. 86401 is one second more than a
    // day, and "3x" starts like a number but does not end like one.
    const std::vector<std::vector<std::string>> requests = {
        { "power", "bogus" },
        { "power", "status", "now" },
        { "power", "backlight" },
        { "power", "backlight", "dim" },
        { "power", "ac", "on", "now" },
        { "power", "timeouts", "1", "2" },
        { "power", "timeouts", "1", "2", "86401" },
        { "power", "timeouts", "-1", "2", "3" },
        { "power", "timeouts", "1", "2", "3x" },
    };
    for (const std::vector<std::string>& request : requests)
        EXPECT_EQ(runDeviceTool(request), 2) << request.back();
    // Several refused requests begin with a valid "1" for the battery time-out. Still reading 60
    // shows that no number is stored before all three have been checked.
    EXPECT_EQ(idleTimeout(SPI_GETBATTERYIDLETIMEOUT), 60u) << "nothing was changed";

    // The same command succeeds in the backlight test, so only the missing device can cause the
    // refusal.
    std::filesystem::remove_all(device.root() / ".device");
    EXPECT_EQ(runDeviceTool({ "power", "backlight", "off" }), 2) << "no device";
}

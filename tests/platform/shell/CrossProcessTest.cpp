// Changes made by another process (the device tool) reach the notifications of this one.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/shell.h"
#include "support/TempDevice.h"

using namespace velmora::platform;
using velmora::test::runDeviceTool;
using velmora::test::TempDevice;

namespace {

// Registry values are written and deleted by the device tool in a process of its own, and
// callbacks registered in this process must receive the changes their masks let through. Each
// registration carries a Received as its user data; the callback casts it back, stores the value
// under the mutex and wakes waitFor in the test's thread. The object therefore has to stay alive
// while its notification is open.
struct Received {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<DWORD> values;

    static void callback(HREGNOTIFY, DWORD_PTR userData, const PBYTE data, const UINT size)
    {
        auto* self = reinterpret_cast<Received*>(userData);
        // Stays in place when the callback brings no data or a size other than four bytes, so such
        // a call is recorded as well.
        DWORD value = 0xDEAD;
        if (data && size == 4) std::memcpy(&value, data, 4);
        std::lock_guard lock(self->mutex);
        self->values.push_back(value);
        self->changed.notify_all();
    }
    // The bound is generous for loaded machines; delivery itself takes milliseconds.
    bool waitFor(size_t count)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(5), [&] { return values.size() >= count; });
    }
};

TEST(CrossProcess, ToolWritesReachNotificationsHereWithTheirMasks)
{
    TempDevice device;
    ASSERT_EQ(runDeviceTool({"init", device.root().string()}), 0);
    Received any;
    Received calling;
    Received ringing;
    // A mask lets a change through only when a bit in it differs between the old and the new
    // value.
    NOTIFICATIONCONDITION callingBit{REG_CT_ANYTHING, 0x20000, {0, nullptr}};
    NOTIFICATIONCONDITION ringingBit{REG_CT_ANYTHING, 0x10000, {0, nullptr}};
    HREGNOTIFY notifications[3];
    ASSERT_EQ(RegistryNotifyCallback(HKEY_LOCAL_MACHINE, L"System\\State\\Phone", L"Status", Received::callback,
                                     reinterpret_cast<DWORD_PTR>(&any), nullptr, &notifications[0]),
              S_OK);
    ASSERT_EQ(RegistryNotifyCallback(HKEY_LOCAL_MACHINE, L"System\\State\\Phone", L"Status", Received::callback,
                                     reinterpret_cast<DWORD_PTR>(&calling), &callingBit, &notifications[1]),
              S_OK);
    ASSERT_EQ(RegistryNotifyCallback(HKEY_LOCAL_MACHINE, L"System\\State\\Phone", L"Status", Received::callback,
                                     reinterpret_cast<DWORD_PTR>(&ringing), &ringingBit, &notifications[2]),
              S_OK);

    ASSERT_EQ(runDeviceTool({"reg", "set", "HKLM", "System\\State\\Phone", "Status", "dword", "0x10000"}), 0);
    // The value did not exist before, and its first write already counts as setting the 0x10000
    // bit.
    ASSERT_TRUE(ringing.waitFor(1));
    ASSERT_EQ(runDeviceTool({"reg", "set", "HKLM", "System\\State\\Phone", "Status", "dword", "0x30000"}), 0);
    ASSERT_EQ(runDeviceTool({"reg", "set", "HKLM", "System\\State\\Phone", "Status", "dword", "0"}), 0);
    ASSERT_TRUE(any.waitFor(3));
    ASSERT_TRUE(calling.waitFor(2));
    ASSERT_TRUE(ringing.waitFor(2));
    // The second write, 0x30000, adds the calling bit and leaves the ringing bit as it was, so it
    // skips the ringing list. The 0 clears both bits and reaches all three.
    EXPECT_EQ(any.values, (std::vector<DWORD>{0x10000, 0x30000, 0}));
    EXPECT_EQ(calling.values, (std::vector<DWORD>{0x30000, 0}));
    EXPECT_EQ(ringing.values, (std::vector<DWORD>{0x10000, 0}));

    ASSERT_EQ(runDeviceTool({"reg", "delete", "HKLM", "System\\State\\Phone", "Status"}), 0);
    ASSERT_TRUE(any.waitFor(4));
    EXPECT_EQ(any.values.back(), 0xDEADu);  // deleted: no data
    for (HREGNOTIFY notification : notifications) EXPECT_EQ(RegistryCloseNotification(notification), S_OK);
}

}  // namespace

// Registry notifications on a real hive: what fires, with what data, on which thread, and closing.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <future>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/shell.h"
#include "support/TempDevice.h"

using namespace velmora::platform;
using velmora::test::TempDevice;

namespace {

using Data = std::optional<std::vector<BYTE>>;  // none: the value was deleted

// Registers callbacks on registry values, changes those values and checks which changes arrive,
// with what bytes and on which thread, and what closing a notification guarantees. Most tests go
// through watch, which ties a Recorder to a value; the platform's thread adds events to it under a
// lock while the test's thread waits or takes copies. To show that something did not fire, flush
// changes a sentinel value and waits for it, after which the earlier changes have been handled.
// The closing tests use callbacks of their own that block or close themselves.
constexpr auto DeliveryBound = std::chrono::seconds(10);

std::vector<BYTE> dword(DWORD value)
{
    std::vector<BYTE> data(4);
    std::memcpy(data.data(), &value, 4);
    return data;
}

std::vector<BYTE> text(const wchar_t* value)
{
    return registryStringBytes(value);
}

// Collects the callbacks of the notifications it is the user data of.
class Recorder {
public:
    // Registration takes a plain function pointer, so the object travels as the user data and is
    // cast back here.
    static void callback(HREGNOTIFY notification, DWORD_PTR userData, const PBYTE data, const UINT size)
    {
        reinterpret_cast<Recorder*>(userData)->add(data, size);
    }

    void add(const BYTE* data, UINT size)
    {
        std::lock_guard lock(m_mutex);
        // Null data is kept apart from data of length zero: the first becomes an empty optional,
        // the second an empty vector. The bytes are copied, so an event does not depend on the
        // caller's buffer after the callback returns.
        m_events.push_back(data ? Data(std::vector<BYTE>(data, data + size)) : std::nullopt);
        m_threads.push_back(std::this_thread::get_id());
        m_changed.notify_all();
    }
    bool waitFor(size_t count)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, DeliveryBound, [&] { return m_events.size() >= count; });
    }
    // Returns a copy made under the lock, so a test can compare it while the delivering thread is
    // free to add more.
    std::vector<Data> events()
    {
        std::lock_guard lock(m_mutex);
        return m_events;
    }
    std::vector<std::thread::id> threads()
    {
        std::lock_guard lock(m_mutex);
        return m_threads;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Data> m_events;
    std::vector<std::thread::id> m_threads;
};

class Notifications : public ::testing::Test {
protected:
    // Keeps the handle in m_open for TearDown. A notification that a test closes itself is
    // registered directly instead.
    HREGNOTIFY watch(HKEY root, const wchar_t* key, const wchar_t* name, Recorder& recorder,
                     NOTIFICATIONCONDITION* condition = nullptr)
    {
        HREGNOTIFY notification = nullptr;
        EXPECT_EQ(RegistryNotifyCallback(root, key, name, Recorder::callback, reinterpret_cast<DWORD_PTR>(&recorder),
                                         condition, &notification),
                  S_OK);
        m_open.push_back(notification);
        return notification;
    }
    // Opens or creates the key for this one write and closes it again, so a later deletion meets
    // no handle left open from here.
    void set(HKEY root, const wchar_t* path, const wchar_t* name, DWORD type, const std::vector<BYTE>& data)
    {
        HKEY key;
        ASSERT_EQ(RegCreateKeyExW(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExW(key, name, 0, type, data.data(), static_cast<DWORD>(data.size())), ERROR_SUCCESS);
        RegCloseKey(key);
    }
    void setDword(const wchar_t* name, DWORD value) { set(HKEY_LOCAL_MACHINE, Phone, name, REG_DWORD, dword(value)); }
    // Changes are delivered in order, one callback at a time: once the sentinel's change has arrived, every
    // change made before it has been offered to every notification.
    void flush()
    {
        if (!m_sentinel) m_sentinel = watch(HKEY_LOCAL_MACHINE, L"Sentinel", L"Count", m_sentinelRecorder);
        set(HKEY_LOCAL_MACHINE, L"Sentinel", L"Count", REG_DWORD, dword(++m_sentinelCount));
        // The counter is both the data written and the number of events awaited. It rises with
        // each flush, since writing the same data again would be no change and the wait would run
        // out.
        ASSERT_TRUE(m_sentinelRecorder.waitFor(m_sentinelCount));
    }
    void TearDown() override
    {
        // The sentinel is closed here too, as it was registered through watch.
        for (HREGNOTIFY notification : m_open) RegistryCloseNotification(notification);
    }

    static constexpr const wchar_t* Phone = L"System\\State\\Phone";
    TempDevice m_device;
    std::vector<HREGNOTIFY> m_open;
    Recorder m_sentinelRecorder;
    HREGNOTIFY m_sentinel = nullptr;
    DWORD m_sentinelCount = 0;
};

TEST_F(Notifications, EveryChangeFiresOnThePlatformThread)
{
    Recorder recorder;
    watch(HKEY_LOCAL_MACHINE, L"\\SYSTEM\\State\\Phone\\", L"status", recorder);  // the key does not exist yet
    setDword(L"Status", 5);
    setDword(L"Status", 5);  // the same data again is no change
    set(HKEY_LOCAL_MACHINE, Phone, L"Status", REG_BINARY, dword(5));
    setDword(L"Status", 7);
    flush();
    // Four writes give three events. The repeated 5 is dropped, but the same four bytes written as
    // REG_BINARY count, because the type changed.
    EXPECT_EQ(recorder.events(), (std::vector<Data>{dword(5), dword(5), dword(7)}));
    // The writes came from this thread, so the callbacks must have run on another one.
    for (std::thread::id thread : recorder.threads()) EXPECT_NE(thread, std::this_thread::get_id());
}

TEST_F(Notifications, MaskedNotificationsFireOnlyWhenTheirBitsChange)
{
    struct Case {
        DWORD mask;
        std::vector<DWORD> fired;
    };
    // For mask 0x20000 the first write sets the bit and fires, 0x20020000 keeps it and is silent,
    // 0x20000000 clears it and fires, and the rest leave it clear. A value that does not exist yet
    // compares as zero: the first write does not fire for mask 0x20000000.
    const std::vector<DWORD> writes = {0x20000, 0x20020000, 0x20000000, 0x1, 0x10001, 0x10000, 0};
    const Case cases[] = {
        {0x20000, {0x20000, 0x20000000}},   // calling
        {0x20000000, {0x20020000, 0x1}},    // talking
        {0x10000, {0x10001, 0}},            // ringing
        {0xFFFFFFFF, writes},               // every bit
    };
    // Created at full size at once, because a Recorder holds a mutex and cannot be moved, and the
    // registrations keep pointers to the elements.
    std::vector<Recorder> recorders(std::size(cases));
    for (size_t index = 0; index < std::size(cases); ++index) {
        // This local is gone before the first write, so the registration cannot rely on the
        // pointer it was given.
        NOTIFICATIONCONDITION condition{REG_CT_ANYTHING, cases[index].mask, {0, nullptr}};
        watch(HKEY_LOCAL_MACHINE, Phone, L"Status", recorders[index], &condition);
    }
    for (DWORD value : writes) setDword(L"Status", value);
    flush();
    for (size_t index = 0; index < std::size(cases); ++index) {
        std::vector<Data> expected;
        // A callback receives the whole new value, not just the masked bits.
        for (DWORD value : cases[index].fired) expected.push_back(dword(value));
        EXPECT_EQ(recorders[index].events(), expected) << std::hex << "mask 0x" << cases[index].mask;
    }
}

TEST_F(Notifications, ConditionsCompareTheMaskedNewValueWithTheTarget)
{
    // An event needs two things: the value, after masking, has changed, and the new one passes the
    // comparison. The test need not have failed before, so a value that keeps passing fires on
    // each change.
    struct Case {
        const wchar_t* name;
        NOTIFICATIONCONDITION condition;
        DWORD type;
        std::vector<std::vector<BYTE>> writes;
        std::vector<size_t> fired;  // indices into writes
    };
    // "greater" fires for 6 and again for 7, both above 5, and a mask of 0 leaves the number
    // whole. In "masked equal" 0x14 gives 4 and fires, 0x24 gives 4 again and is silent, 0x25
    // gives 5 and fails, and the final 4 fires. Text is compared without regard to case. A missing
    // text target, or a text test on a number, does not fire.
    const Case cases[] = {
        {L"greater", {REG_CT_GREATER, 0, {5, nullptr}}, REG_DWORD, {dword(3), dword(6), dword(7), dword(2), dword(9)},
         {1, 2, 4}},
        {L"masked equal", {REG_CT_EQUAL, 0xF, {4, nullptr}}, REG_DWORD, {dword(0x14), dword(0x24), dword(0x25), dword(4)},
         {0, 3}},
        {L"less or equal", {REG_CT_LESS_OR_EQUAL, 0, {2, nullptr}}, REG_DWORD, {dword(5), dword(2), dword(1), dword(3)},
         {1, 2}},
        {L"not equal", {REG_CT_NOT_EQUAL, 0, {0, nullptr}}, REG_DWORD,
         {dword(0), dword(1), dword(1), dword(0), dword(2)}, {1, 4}},
        {L"starts with", {REG_CT_STARTS_WITH, 0, {0, L"abc"}}, REG_SZ,
         {text(L"ABCdef"), text(L"xyz"), text(L"abcq"), text(L"abcq")}, {0, 2}},
        {L"contains", {REG_CT_CONTAINS, 0, {0, L"Card"}}, REG_SZ,
         {text(L"Storage card"), text(L"Disk"), text(L"MY CARD")}, {0, 2}},
        {L"ends with", {REG_CT_ENDS_WITH, 0, {0, L".mp3"}}, REG_SZ, {text(L"a.MP3"), text(L"b.wma")}, {0}},
        {L"no text target", {REG_CT_EQUAL, 0, {0, nullptr}}, REG_SZ, {text(L"x")}, {}},
        {L"text test on a number", {REG_CT_CONTAINS, 0, {0, L"1"}}, REG_DWORD, {dword(1)}, {}},
    };
    std::vector<Recorder> recorders(std::size(cases));
    for (size_t index = 0; index < std::size(cases); ++index) {
        NOTIFICATIONCONDITION condition = cases[index].condition;
        // The cases share one key but each has its own value name, so the writes of one case do
        // not reach the recorder of another.
        watch(HKEY_CURRENT_USER, L"Conditions", cases[index].name, recorders[index], &condition);
    }
    for (const Case& test : cases) {
        for (const std::vector<BYTE>& data : test.writes) set(HKEY_CURRENT_USER, L"Conditions", test.name, test.type, data);
    }
    flush();
    for (size_t index = 0; index < std::size(cases); ++index) {
        std::vector<Data> expected;
        for (size_t fired : cases[index].fired) expected.push_back(cases[index].writes[fired]);
        EXPECT_EQ(recorders[index].events(), expected) << cases[index].name;
    }
}

TEST_F(Notifications, DeletionIsReportedWithNullDataWhateverTheCondition)
{
    set(HKEY_LOCAL_MACHINE, L"System\\State\\Battery", L"Main", REG_DWORD, dword(2));
    set(HKEY_LOCAL_MACHINE, L"System\\State\\Battery\\Cells", L"Count", REG_DWORD, dword(1));
    // Registered after the values were written, so the lists below begin with the first deletion.
    Recorder plain;
    Recorder masked;
    Recorder below;
    NOTIFICATIONCONDITION condition{REG_CT_ANYTHING, 0xFFFF, {0, nullptr}};
    watch(HKEY_LOCAL_MACHINE, L"System\\State\\Battery", L"Main", plain);
    watch(HKEY_LOCAL_MACHINE, L"System\\State\\Battery", L"Main", masked, &condition);
    watch(HKEY_LOCAL_MACHINE, L"System\\State\\Battery\\Cells", L"Count", below);

    HKEY battery;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"System\\State\\Battery", 0, KEY_ALL_ACCESS, &battery), ERROR_SUCCESS);
    ASSERT_EQ(RegDeleteValueW(battery, L"Main"), ERROR_SUCCESS);
    RegCloseKey(battery);
    set(HKEY_LOCAL_MACHINE, L"System\\State\\Battery", L"Main", REG_DWORD, dword(2));
    // Deletes the key two levels above Count, and each watched value in the subtree is reported on
    // its own.
    ASSERT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, L"System\\State"), ERROR_SUCCESS);
    flush();
    // The deletion of Main, its rewrite, and its second deletion together with the tree. The
    // rewrite passes the mask although it is the same 2 as before, because the value was gone in
    // between.
    std::vector<Data> expected = {std::nullopt, dword(2), std::nullopt};
    EXPECT_EQ(plain.events(), expected);
    EXPECT_EQ(masked.events(), expected);
    EXPECT_EQ(below.events(), std::vector<Data>{std::nullopt});
}

// Holds the delivering thread inside a callback: entered tells the test that it has started,
// release lets it go on, and returned is set last. It serves for one call only, since a promise
// can be fulfilled just once and a second set_value would throw.
struct BlockingCallback {
    std::promise<void> entered;
    std::promise<void> release;
    std::atomic<bool> returned{false};

    static void callback(HREGNOTIFY, DWORD_PTR userData, const PBYTE, const UINT)
    {
        auto* self = reinterpret_cast<BlockingCallback*>(userData);
        self->entered.set_value();
        self->release.get_future().wait();
        self->returned = true;
    }
};

TEST_F(Notifications, CloseWaitsForTheRunningCallback)
{
    BlockingCallback blocking;
    HREGNOTIFY notification = nullptr;
    ASSERT_EQ(RegistryNotifyCallback(HKEY_LOCAL_MACHINE, Phone, L"Status", BlockingCallback::callback,
                                     reinterpret_cast<DWORD_PTR>(&blocking), nullptr, &notification),
              S_OK);
    setDword(L"Status", 1);
    // Closing before the callback has started would not show whether close waits, so the test
    // first makes sure that it is running.
    ASSERT_EQ(blocking.entered.get_future().wait_for(DeliveryBound), std::future_status::ready);

    std::atomic<bool> closed{false};
    // Close blocks until the callback ends, and this test's main thread is the one that releases
    // it. Closing there would wait for ever, so a second thread does it.
    std::thread closer([&] {
        EXPECT_EQ(RegistryCloseNotification(notification), S_OK);
        // Checked straight after close returns: by then the callback must be finished, which is
        // what lets a caller free its user data.
        EXPECT_TRUE(blocking.returned);
        closed = true;
    });
    // However long this waits, close must not return while the callback runs.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(closed);
    blocking.release.set_value();
    closer.join();
    EXPECT_TRUE(closed);
    // A closed handle is no longer known, so closing it twice is refused.
    EXPECT_EQ(RegistryCloseNotification(notification), E_INVALIDARG);
}

// Closes its notification from within the callback. If close waited for the running callback here,
// the thread would wait for itself.
struct SelfClosing {
    HREGNOTIFY notification = nullptr;
    std::atomic<int> calls{0};
    HRESULT closeResult = E_FAIL;

    static void callback(HREGNOTIFY notification, DWORD_PTR userData, const PBYTE, const UINT)
    {
        auto* self = reinterpret_cast<SelfClosing*>(userData);
        ++self->calls;
        self->closeResult = RegistryCloseNotification(notification);
    }
};

TEST_F(Notifications, CloseFromItsOwnCallbackDoesNotWaitAndTheThreadRestarts)
{
    for (int round = 0; round < 2; ++round) {
        SelfClosing self;
        ASSERT_EQ(RegistryNotifyCallback(HKEY_LOCAL_MACHINE, Phone, L"Status", SelfClosing::callback,
                                         reinterpret_cast<DWORD_PTR>(&self), nullptr, &self.notification),
                  S_OK);
        setDword(L"Status", 10 + round);
        // By the time this change is offered the callback has closed the notification, so it must
        // not be called a second time.
        setDword(L"Status", 20 + round);
        Recorder recorder;
        HREGNOTIFY next = nullptr;
        ASSERT_EQ(RegistryNotifyCallback(HKEY_LOCAL_MACHINE, Phone, L"Status", Recorder::callback,
                                         reinterpret_cast<DWORD_PTR>(&recorder), nullptr, &next),
                  S_OK);
        setDword(L"Status", 30 + round);
        // Changes are delivered in order, so once this one has arrived the two before it are dealt
        // with and a call count of 1 is final.
        ASSERT_TRUE(recorder.waitFor(1));
        EXPECT_EQ(self.calls, 1);
        EXPECT_EQ(self.closeResult, S_OK);
        // The last notification closes: the thread ends, and the next round starts a new one.
        EXPECT_EQ(RegistryCloseNotification(next), S_OK);
    }
}

TEST_F(Notifications, BadRequestsAreRefused)
{
    // Starts out non-null, so the check after the failed call proves that the handle is cleared.
    HREGNOTIFY notification = reinterpret_cast<HREGNOTIFY>(0x99);
    EXPECT_EQ(RegistryNotifyCallback(HKEY_LOCAL_MACHINE, Phone, L"Status", nullptr, 0, nullptr, &notification),
              E_INVALIDARG);
    EXPECT_EQ(notification, nullptr);
    EXPECT_EQ(RegistryNotifyCallback(HKEY_LOCAL_MACHINE, Phone, L"Status", Recorder::callback, 0, nullptr, nullptr),
              E_INVALIDARG);
    // The registry's own error for an unknown root comes back wrapped as an HRESULT.
    EXPECT_EQ(RegistryNotifyCallback(reinterpret_cast<HKEY>(0x44), Phone, L"Status", Recorder::callback, 0, nullptr,
                                     &notification),
              HRESULT_FROM_WIN32(ERROR_INVALID_HANDLE));
    EXPECT_EQ(RegistryCloseNotification(reinterpret_cast<HREGNOTIFY>(0x1234)), E_INVALIDARG);
    // Without this variable there is no device to find. The step comes last so that the refusals
    // above stem from their arguments and not from a missing device.
    unsetenv("VELMORA_DEVICE");
    EXPECT_EQ(RegistryNotifyCallback(HKEY_LOCAL_MACHINE, Phone, L"Status", Recorder::callback, 0, nullptr,
                                     &notification),
              HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND));
}

TEST_F(Notifications, AnOpenKeyCanBeTheRoot)
{
    HKEY state;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"System\\State", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &state,
                              nullptr),
              ERROR_SUCCESS);
    Recorder recorder;
    watch(state, L"Hardware", L"Bluetooth", recorder);
    // The root is closed before anything changes, and the write below uses the full path from
    // HKEY_LOCAL_MACHINE. The notification must therefore have settled on its key when it was
    // registered and not need the handle afterwards.
    RegCloseKey(state);
    set(HKEY_LOCAL_MACHINE, L"System\\State\\Hardware", L"Bluetooth", REG_DWORD, dword(0x15));
    ASSERT_TRUE(recorder.waitFor(1));
    EXPECT_EQ(recorder.events(), std::vector<Data>{dword(0x15)});
}

}  // namespace

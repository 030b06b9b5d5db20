// The power-state watcher over the device's power state, alone and ticked by the UI system's frames.
#include "framework/host/PowerStateWatcher.h"

#include "HostTestSupport.h"
#include "framework/host/HostMessages.h"
#include "framework/host/MainWindowHost.h"
#include "framework/host/UISystem.h"
#include "platform/power/PowerTestSupport.h"

#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <platform/device.h>
#include <string>
#include <vector>

using velmora::test::runDeviceTool;

namespace {

// Keeps each notification together with the thread it came on; the two vectors grow in step, so
// equal indexes belong together. The UI system calls it on its own thread while the test reads, so
// the lock guards both vectors and the getters return copies that can be compared without it.
class RecordingListener : public IPowerNotificationListener {
public:
    void onBacklightChanged(bool on) override
    {
        std::lock_guard guard(m_lock);
        m_heard.push_back(on);
        m_threads.push_back(GetCurrentThreadId());
    }
    std::vector<bool> heard()
    {
        std::lock_guard guard(m_lock);
        return m_heard;
    }
    std::vector<DWORD> threads()
    {
        std::lock_guard guard(m_lock);
        return m_threads;
    }

private:
    std::mutex m_lock;
    std::vector<bool> m_heard;
    std::vector<DWORD> m_threads;
};

// create hands a raw pointer to the caller, who owns it from then on. The check is an EXPECT
// because a fatal assertion cannot be used in a function that returns a value.
std::unique_ptr<PowerStateWatcher> makeWatcher()
{
    PowerStateWatcher* watcher = nullptr;
    EXPECT_EQ(PowerStateWatcher::create(&watcher), S_OK);
    return std::unique_ptr<PowerStateWatcher>(watcher);
}

} // namespace

// Each tick compares the device's state with the last one seen. Backlight off gives false, mains
// power on gives no call, backlight on gives true, and the final tick finds nothing new.
TEST(PowerStateWatcher, ListenersHearOnlyChangesOfTheBacklight)
{
    EXPECT_EQ(PowerStateWatcher::create(nullptr), E_POINTER);
    velmora::test::PowerDevice device;
    std::unique_ptr<PowerStateWatcher> watcher = makeWatcher();
    RecordingListener first;
    RecordingListener second;
    watcher->addListener(&first);
    // A null listener is accepted and ignored; the ticks that follow must not call through it.
    watcher->addListener(nullptr);
    watcher->tick();
    EXPECT_TRUE(first.heard().empty()) << "nothing changed since the watcher was made";

    ASSERT_EQ(runDeviceTool({ "power", "backlight", "off" }), 0);
    // Added after the light went off but before the tick, and it still hears that change: the tick
    // takes in queued listeners before it notifies.
    watcher->addListener(&second);
    watcher->addListener(&first);
    watcher->tick();
    ASSERT_EQ(runDeviceTool({ "power", "ac", "on" }), 0);
    watcher->tick();
    ASSERT_EQ(runDeviceTool({ "power", "backlight", "on" }), 0);
    watcher->tick();
    watcher->tick();
    EXPECT_EQ(first.heard(), (std::vector<bool> { false, true })) << "once each, though added twice";
    EXPECT_EQ(second.heard(), (std::vector<bool> { false, true })) << "a queued listener joins at the next tick";
}

TEST(PowerStateWatcher, OtherChangesOfTheFlagsTellNobody)
{
    // The watcher is made while no device can be found, so it starts from the unreadable state 0,
    // which has no backlight bit.
    unsetenv("VELMORA_DEVICE");
    EXPECT_EQ(PowerStateWatcher::queryPowerState(), 0u) << "no device: the state cannot be read";
    std::unique_ptr<PowerStateWatcher> watcher = makeWatcher();
    RecordingListener listener;
    watcher->addListener(&listener);
    watcher->tick();

    // From unreadable (0) to user idle: other flags, the same backlight bit.
    velmora::test::PowerDevice device;
    // Turning the light off changes the state from 0 to POWER_STATE_USERIDLE. The backlight bit is
    // clear in both, so the listener must stay silent until the light goes on.
    ASSERT_EQ(runDeviceTool({ "power", "backlight", "off" }), 0);
    watcher->tick();
    EXPECT_EQ(PowerStateWatcher::queryPowerState(), POWER_STATE_USERIDLE);
    EXPECT_TRUE(listener.heard().empty());
    ASSERT_EQ(runDeviceTool({ "power", "backlight", "on" }), 0);
    watcher->tick();
    EXPECT_EQ(listener.heard(), (std::vector<bool> { true }));
}

namespace {

// Adds a listener to the UI system's watcher when the host initialises it on the UI thread.
class ListeningApplication : public IZanApplication {
public:
    void init() override
    {
        uiThread = GetCurrentThreadId();
        UISystem::instance()->getPowerStateWatcher()->addListener(&listener);
        // Set last, so that a test that sees it true knows the listener is already registered.
        initialised = true;
    }
    void shutdown() override { }
    void destroy() override { destroyed = true; }
    void setActive(bool) override { }
    void flashOverlay(DWORD, DWORD, DWORD) override { }

    RecordingListener listener;
    // Atomic because the UI thread writes these while the test thread polls them.
    std::atomic<DWORD> uiThread { 0 };
    std::atomic<bool> initialised { false };
    std::atomic<bool> destroyed { false };
};

} // namespace

TEST(PowerStateWatcher, UiSystemTicksItEveryFrame)
{
    velmora::test::ProgramDevice device;
    velmora::platform::runtimeFolder();
    MainWindowHost& host = *MainWindowHost::instance();
    ASSERT_EQ(host.registerClasses(nullptr, L"PowerWatcherMain", L"PowerWatcherSecond"), S_OK);
    PanelInfo panel {};
    setPanelInfoPath(panel, velmora::test::kProgramFolder + L"Velmora.dll");
    HWND window = host.createWindow(nullptr, &panel, L"PowerWatcherMain");
    ASSERT_NE(window, nullptr);
    ListeningApplication application;
    host.setApplication(&application);
    PostMessageW(window, kMessageStart, 0, 0);
    // The light may be switched off only after the listener is registered; otherwise the change
    // could pass before anyone listens.
    ASSERT_TRUE(velmora::test::pumpUntil([&] { return application.initialised.load(); }));

    ASSERT_EQ(runDeviceTool({ "power", "backlight", "off" }), 0);
    EXPECT_TRUE(velmora::test::pumpUntil([&] { return !application.listener.heard().empty(); }));
    EXPECT_EQ(application.listener.heard(), (std::vector<bool> { false }));
    // One entry, equal to the thread that ran init: the notification came from a UI frame and not
    // from the test's own message loop.
    EXPECT_EQ(application.listener.threads(), (std::vector<DWORD> { application.uiThread.load() }));

    PostMessageW(window, WM_CLOSE, 0, 0);
    // The application is a local object, so the host must be done with it before the test returns.
    // The host is a singleton that outlives it, hence the cleared pointer at the end.
    ASSERT_TRUE(velmora::test::pumpUntil([&] { return application.destroyed.load(); }));
    host.stop();
    host.setApplication(nullptr);
}

// The external-power monitor over "Main" under "System\State\Battery", changed from another process.
#include "support/TempDevice.h"

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <gtest/gtest.h>
#include <mutex>
#include <framework/base/RefPtr.h>
#include <services/device/BatteryPowerManager.h>
#include <vector>

using velmora::test::runDeviceTool;

namespace {

// Checks that a change of external power made by another process reaches the listener. The
// callbacks may come on another thread, so the recorder keeps them under a lock and wakes the
// test, which waits for a number of them. The test writes the first value before it makes the
// manager, whose start state comes from it.
class PowerRecorder : public IACPowerListener {
public:
    void onACPowerChange(bool onExternalPower) override
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_changes.push_back(onExternalPower);
        m_changed.notify_all();
    }

    // Gives up after 20 seconds and returns what has come by then, so a missing callback shows as
    // a failed comparison and not as a hang.
    std::vector<bool> waitFor(size_t count)
    {
        std::unique_lock<std::mutex> hold(m_lock);
        m_changed.wait_for(hold, std::chrono::seconds(20), [&] { return m_changes.size() >= count; });
        return m_changes;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<bool> m_changes;
};

void setMain(const char* value)
{
    ASSERT_EQ(runDeviceTool({ "reg", "set", "HKLM", "System\\State\\Battery", "Main", "dword", value }), 0);
}

} // namespace

TEST(BatteryPowerManager, TellsEachChangeOfExternalPowerOnceAndNothingElse)
{
    velmora::test::TempDevice device;
    std::filesystem::create_directories(device.root() / ".device");
    setMain("0x2");
    PowerRecorder recorder;
    RefPtr<BatteryPowerManager> manager(new BatteryPowerManager(&recorder));
    EXPECT_TRUE(manager->isOnExternalPower()) << "the state at start is read, not told";
    ASSERT_EQ(runDeviceTool({ "power", "ac", "off" }), 0);
    setMain("0x1"); // other bits alone
    // Bit 0x2 decides: 0x1 lacks it and 0x3 has it, which gives the one true in the list.
    setMain("0x3");
    setMain("0x103"); // other bits again
    ASSERT_EQ(runDeviceTool({ "power", "ac", "off" }), 0);
    EXPECT_EQ(recorder.waitFor(3), (std::vector<bool> { false, true, false }));
    EXPECT_FALSE(manager->isOnExternalPower());

    manager->setListener(nullptr);
    setMain("0x2");
    manager = nullptr;
    EXPECT_EQ(recorder.waitFor(3).size(), 3u);
}

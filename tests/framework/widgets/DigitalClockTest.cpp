// The digital clock over the real text component and the platform's time formatting, on the test clocks: a
// wall clock sets its text once a minute, a stopwatch does not count its pauses and keeps counting across the
// tick counter's wrap.
#include "WidgetTestScene.h"
#include "framework/widgets/DigitalClock.h"
#include "framework/widgets/UIComponentText.h"

#include <platform/time.h>

namespace {

using velmora::test::WidgetTestScene;

// Two time sources drive these tests. The wall clock test fixes the platform's time with setNow,
// while the stopwatch tests leave that alone and advance the scene's tick clock through frame.
// Either way the shown text is read after a frame. The fixed time is state outside the fixture, so
// TearDown switches it off before the scene goes.
class DigitalClockTest : public WidgetTestScene {
protected:
    void TearDown() override
    {
        velmora::platform::setNowForTest(false, {});
        WidgetTestScene::TearDown();
    }
    DigitalClock* makeClock()
    {
        auto* clock = new DigitalClock(m_display, m_factory);
        clock->setSize(fixedFromInt(200), fixedFromInt(40));
        m_root->addChild(clock);
        EXPECT_NE(clock->getText(), nullptr);
        return clock;
    }
    static void setNow(ULONGLONG seconds)
    {
        // The time is a 64-bit count of 100-ns units, split low word first. The base leaves 40
        // when divided by 60, so where the zone offset is whole minutes, setNow(0) is second 40
        // and the minute turns at setNow(20).
        ULONGLONG ticks = (13'300'000'000ull + seconds) * 10'000'000ull;
        velmora::platform::setNowForTest(true, { static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32) });
    }
};

TEST_F(DigitalClockTest, WallClockSetsItsTextOncePerMinute)
{
    setNow(0);
    DigitalClock* clock = makeClock();
    frame();
    SYSTEMTIME local {};
    GetLocalTime(&local);
    wchar_t expected[20] = {};
    ASSERT_GT(GetTimeFormatW(1024, TIME_NOSECONDS, &local, nullptr, expected, 20), 0);
    EXPECT_EQ(clock->getText()->getText(), expected);
    UINT layouts = clock->getText()->getLayoutCount();
    // Seconds pass: nothing shown changes, nothing is laid out again.
    for (ULONGLONG second = 1; second < 60u - local.wSecond; ++second) {
        setNow(second);
        frame();
    }
    EXPECT_EQ(clock->getText()->getLayoutCount(), layouts);
    setNow(60u - local.wSecond);
    frame();
    EXPECT_GT(clock->getText()->getLayoutCount(), layouts);
    EXPECT_EQ(clock->getShownTime().wMinute, (local.wMinute + 1) % 60);
}

TEST_F(DigitalClockTest, StopwatchLeavesItsPausesOut)
{
    DigitalClock* clock = makeClock();
    clock->setFormat(1024, 0, L"HH':'mm':'ss");
    clock->setMode(DigitalClock::kModeStopwatch);
    frame(0);
    for (int index = 0; index < 5; ++index)
        frame(1000);
    clock->setPaused(true);
    for (int index = 0; index < 10; ++index)
        frame(1000);
    EXPECT_EQ(clock->getText()->getText(), L"00:00:05");
    clock->setPaused(false);
    for (int index = 0; index < 3; ++index)
        frame(1000);
    EXPECT_EQ(clock->getText()->getText(), L"00:00:08");
    // The frame after the reset takes 1000 ms, yet zero is expected: counting starts at that
    // frame, not at the call.
    clock->resetStopwatch();
    frame(1000);
    EXPECT_EQ(clock->getText()->getText(), L"00:00:00");
}

TEST_F(DigitalClockTest, StopwatchCountsAcrossTheTickCountersWrap)
{
    // The counter reaches zero 2501 ms later, within the third frame. After the fourth it reads
    // 1499, and only unsigned subtraction from the start still gives 4000 ms.
    m_clock.set(0xFFFFFFFFu - 2500);
    DigitalClock* clock = makeClock();
    clock->setFormat(1024, 0, L"HH':'mm':'ss");
    clock->setMode(DigitalClock::kModeStopwatch);
    frame(0);
    for (int index = 0; index < 4; ++index)
        frame(1000);
    EXPECT_EQ(clock->getText()->getText(), L"00:00:04");
}

} // namespace

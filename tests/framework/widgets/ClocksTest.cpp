// The analog clock's hands and the long-press indicator on the test clocks without GL: the hands' angles, the
// indicator's frame timeline for the rows' 700 ms, presses too short to show anything, and its place at the
// finger whatever its parent's position.
#include "WidgetTestScene.h"
#include "framework/base/InstallFolder.h"
#include "framework/ui/ZanUINodeSprite.h"
#include "framework/widgets/LongpressIndicator.h"
#include "framework/widgets/ResourcePath.h"
#include "framework/widgets/UIComponentAnalogClock.h"

#include <platform/time.h>
#include <string>

namespace {

using velmora::test::WidgetTestScene;

// The table follows hour % 12 * 30 + minute / 2 - 90 for the hour hand and minute * 6 - 90 for the
// minute hand, in whole degrees. 6:45 gives 180 + 22 - 90 = 112, with the half degree dropped, and
// 23:59 gives 330 + 29 - 90 = 269. Hours 0 and 12 must agree.
TEST(AnalogClockHands, TurnClockwiseFromTwelve)
{
    struct Case {
        int hour;
        int minute;
        LONG hourDegrees;
        LONG minuteDegrees;
    };
    // At 0 degrees a hand points along +x; -90 is up.
    for (const Case& test : { Case { 3, 30, 15, 90 }, Case { 12, 0, -90, -90 }, Case { 0, 0, -90, -90 },
             Case { 15, 0, 0, -90 }, Case { 6, 45, 112, 180 }, Case { 23, 59, 269, 264 } }) {
        SCOPED_TRACE(std::to_string(test.hour) + ":" + std::to_string(test.minute));
        EXPECT_EQ(UIComponentAnalogClock::hourRotation(test.hour, test.minute), fixedFromInt(test.hourDegrees));
        EXPECT_EQ(UIComponentAnalogClock::minuteRotation(test.minute), fixedFromInt(test.minuteDegrees));
    }
}

class ClockSceneTest : public WidgetTestScene {
protected:
    void SetUp() override
    {
        WidgetTestScene::SetUp();
        InstallFolder::instance()->setFolder(L"\\Program Files\\Velmora\\");
    }
    void TearDown() override
    {
        // Undone here rather than at the end of the test that pins the time, so a failed assertion
        // can't leave the pinned time to later tests.
        velmora::platform::setNowForTest(false, {});
        WidgetTestScene::TearDown();
        InstallFolder::destroy();
    }
    // Call it before making an indicator: shownFrame() compares texture pointers, so the indicator
    // has to find these very textures under their resource names.
    void addFrames()
    {
        for (int index = 1; index <= LongpressIndicator::kFrames; ++index)
            m_frames.push_back(image(resourcePath(L"longpress\\lp" + std::to_wstring(index) + L".png"), 64, 64));
    }
    // Gives the 1-based number of the frame on show, 0 when the sprite is hidden or fully
    // transparent, and -1 for a texture that isn't one of addFrames()'s, so that a wrong image
    // can't pass for a hidden one.
    int shownFrame(LongpressIndicator* indicator) const
    {
        ZanUINodeSprite* sprite = indicator->getSprite();
        if (!sprite->testFlags(ZanUINode::kFlagVisible) || sprite->getAlpha() == 0) return 0;
        for (size_t index = 0; index < m_frames.size(); ++index)
            if (sprite->getTexture(0) == m_frames[index]) return static_cast<int>(index) + 1;
        return -1;
    }

    std::vector<ZanUITexture*> m_frames;
};

TEST_F(ClockSceneTest, AnalogClockFollowsTheLocalTimeAndSizesItsHands)
{
    auto* clock = new UIComponentAnalogClock(m_display);
    m_root->addChild(clock);
    clock->setSize(fixedFromInt(200), fixedFromInt(160));
    EXPECT_NEAR(fixedToDouble(clock->getHourHand()->getWidth()), 60, 0.01);
    EXPECT_NEAR(fixedToDouble(clock->getMinuteHand()->getWidth()), 80, 0.01);
    EXPECT_EQ(clock->getMinuteHand()->getHeight(), fixedFromInt(10));
    FILETIME now { 0x2A3F4000, 0x01DB0000 };
    velmora::platform::setNowForTest(true, now);
    SYSTEMTIME local {};
    // Read after the time is pinned, so the expected angles come from the same instant as the
    // clock's, whatever the time zone and however slowly the test runs.
    GetLocalTime(&local);
    frame();
    EXPECT_EQ(clock->getHourHand()->getRotation(), UIComponentAnalogClock::hourRotation(local.wHour, local.wMinute));
    EXPECT_EQ(clock->getMinuteHand()->getRotation(), UIComponentAnalogClock::minuteRotation(local.wMinute));
}

// A 700 ms press leaves 500 ms after the delay, and 500 / 8 gives 62 ms a frame: the first is due
// at 262 ms and the eighth at 696 ms.
TEST_F(ClockSceneTest, LongPressShowsItsEightFramesBeforeTheLongPressFires)
{
    addFrames();
    auto* indicator = new LongpressIndicator(m_display, m_effects, m_factory);
    m_root->addChild(indicator);
    EXPECT_FALSE(indicator->getSprite()->testFlags(ZanUINode::kFlagVisible));
    frame(0);
    indicator->start(700, { 240, 300 });
    std::vector<std::pair<DWORD, int>> changes;
    int last = 0;
    // Steps of 1 ms date each change to the millisecond. Running on to 800 also proves that the
    // eighth frame stays: hiding it would add a ninth change, to 0.
    for (DWORD passed = 1; passed <= 800; ++passed) {
        frame(1);
        int shown = shownFrame(indicator);
        if (shown != last) changes.emplace_back(passed, shown);
        last = shown;
    }
    // Every 62 ms after the 200 ms delay, on the effect clock's 20 ms steps (which run up to one step ahead of
    // the tick counter, where the timer starts).
    ASSERT_EQ(changes.size(), 8u);
    for (int index = 0; index < 8; ++index) {
        SCOPED_TRACE(index);
        EXPECT_EQ(changes[index].second, index + 1);
        DWORD ideal = 200 + 62 * (index + 1);
        EXPECT_GE(changes[index].first, ideal);
        EXPECT_LT(changes[index].first, ideal + 40);
    }
    EXPECT_FALSE(indicator->isAnimating());
    EXPECT_EQ(indicator->getSprite()->getWidth(), fixedFromInt(200));
}

TEST_F(ClockSceneTest, PressesOfTheDelayOrShorterShowNothing)
{
    addFrames();
    auto* indicator = new LongpressIndicator(m_display, m_effects, m_factory);
    m_root->addChild(indicator);
    // The time after the delay is divided among eight frames in whole milliseconds: (207 - 200) /
    // 8 is 0, so nothing starts, while 208 gives 1 ms a frame and is the shortest press that
    // animates.
    for (LONG duration : { 0, 100, 200, 207 }) {
        SCOPED_TRACE(duration);
        indicator->start(duration, { 100, 100 });
        EXPECT_FALSE(indicator->isAnimating());
        // 20 frames of 50 ms make a full second, well past the longest of these presses.
        for (int index = 0; index < 20; ++index)
            frame(50);
        EXPECT_EQ(shownFrame(indicator), 0);
    }
    indicator->start(208, { 100, 100 });
    EXPECT_TRUE(indicator->isAnimating());
}

TEST_F(ClockSceneTest, IndicatorIsCentredOnTheTouchPoint)
{
    addFrames();
    auto* parent = new ZanUIComponent(m_display);
    parent->setPosition(fixedFromInt(-70), fixedFromInt(45), 0);
    m_root->addChild(parent);
    auto* indicator = new LongpressIndicator(m_display, m_effects, m_factory);
    parent->addChild(indicator);
    frame(0);
    indicator->start(700, { 300, 400 });
    // Stepped by hand, so the test needn't run the clock through the delay.
    indicator->nextFrame();
    frame(0);
    ZanUINode::ScreenBox box = indicator->getSprite()->screenBox();
    EXPECT_EQ(box.width, fixedFromInt(200));
    // A 200 wide box centred on 300 starts at 200; the parent's offset of (-70, 45) must not show
    // in the result.
    EXPECT_EQ(box.left + box.width / 2, fixedFromInt(300));
    EXPECT_EQ(box.top + box.height / 2, fixedFromInt(400));
}

} // namespace

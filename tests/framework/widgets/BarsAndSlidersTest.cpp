// The button bar, the volume slider and the time slider on the test clock without GL, as tables of inputs and
// results: cells of each layout, the selection reports by tag, levels from touches in both orientations, the
// held buttons' repeat and the ends, and the time bar's length.
#include "WidgetTestScene.h"
#include "framework/base/InstallFolder.h"
#include "framework/ui/ZanUIComponentButton.h"
#include "framework/ui/ZanUINodeSprite.h"
#include "framework/widgets/ButtonBar.h"
#include "framework/widgets/ResourcePath.h"
#include "framework/widgets/TimeSlider.h"
#include "framework/widgets/VolumeSlider.h"

#include <utility>

namespace {

using velmora::test::WidgetTestScene;
using Reports = std::vector<std::pair<int, int>>;

// Keeps each report as a pair of new tag and old tag, in the order they came.
class RecordingBarListener final : public IButtonBarListener {
public:
    void onSelectionChanged(int newTag, int oldTag) override { reports.emplace_back(newTag, oldTag); }
    // Hands the reports over and leaves the list empty, so each check sees only what happened
    // since the one before.
    Reports take() { return std::exchange(reports, {}); }
    Reports reports;
};

// A node that is no button and counts its own destruction. The counter belongs to the test, so it
// must outlive the node.
class CountedNode final : public ZanUIComponent {
public:
    CountedNode(ZanUIDisplay* display, int* deleted)
        : ZanUIComponent(display)
        , m_deleted(deleted)
    {
    }

protected:
    ~CountedNode() override { ++*m_deleted; }

private:
    int* m_deleted;
};

// Sets a bar in the window's top left corner, with tabs added by each test and taps sent through
// the input manager as real touches are.
class ButtonBarTest : public WidgetTestScene {
protected:
    void SetUp() override
    {
        WidgetTestScene::SetUp();
        image(L"tab.png", 100, 68);
        m_bar = new ButtonBar(m_display);
        m_bar->setAlignment(ZanUINode::kAlignLeft | ZanUINode::kAlignTop);
        m_bar->setPosition(fixedFromInt(-kWindowWidth / 2), fixedFromInt(-kWindowHeight / 2), 0);
        m_bar->enableInput();
        m_root->addChild(m_bar);
        m_bar->addListener(&m_listener);
        // The same listener is added twice on purpose: the tests expect each change reported once,
        // so a duplicate must not be called twice.
        m_bar->addListener(&m_listener);
    }
    // The tab is handed to the bar, and the pointer returned is only for the test to look at and
    // tap.
    ZanUIComponentButton* addTab(int tag, UINT mode, UINT clickPolicy = ZanUIComponentButton::kClickAtRelease)
    {
        auto* button = new ZanUIComponentButton(m_display, m_input, nullptr, m_factory);
        button->createSprites();
        button->loadImages({ L"tab.png" });
        button->setTag(tag);
        button->setMode(mode);
        button->setClickPolicy(clickPolicy);
        button->enableInput();
        m_bar->addChild(button);
        return button;
    }
    // Presses and releases at the tab's horizontal middle, 10 pixels below its top. Screen boxes
    // are in 16.16 fixed point, so the shift by 16 gives whole pixels. A frame follows each half
    // of the tap, so the bar handles the press before the release arrives.
    void tap(ZanUIComponentButton* button)
    {
        ZanUINode::ScreenBox box = button->screenBox();
        POINT point { static_cast<LONG>((box.left + box.width / 2) >> 16), static_cast<LONG>((box.top + 10 * kFixedOne) >> 16) };
        m_input->onPointerDown(point);
        frame();
        m_input->onPointerUp(point);
        frame();
    }

    ButtonBar* m_bar = nullptr;
    RecordingBarListener m_listener;
};

TEST_F(ButtonBarTest, LaysButtonsOutInEqualCells)
{
    ZanUIComponentButton* buttons[] = { addTab(1, 1), addTab(2, 1), addTab(3, 1) };
    struct Case {
        UINT mode;
        double width;
        double height;
        double step;
    };
    // Mode 0 divides the width, 480 / 3 = 160, and keeps the full height; mode 1 divides the
    // height, 68 / 3 = 22.667, and keeps the full width.
    for (const Case& test : { Case { 0, 160, 68, 160 }, Case { 1, 480, 22.667, 22.667 } }) {
        SCOPED_TRACE(test.mode);
        m_bar->setLayoutMode(test.mode);
        m_bar->setSize(fixedFromInt(480), fixedFromInt(68));
        for (int index = 0; index < 3; ++index) {
            LONG x = 0;
            LONG y = 0;
            buttons[index]->getPosition(&x, &y, nullptr);
            EXPECT_NEAR(fixedToDouble(buttons[index]->getWidth()), test.width, 0.001);
            EXPECT_NEAR(fixedToDouble(buttons[index]->getHeight()), test.height, 0.001);
            // Only the coordinate along the bar's direction is checked: for index 2 that is x 320
            // in mode 0 and y 45.333 in mode 1.
            EXPECT_NEAR(fixedToDouble(test.mode == 0 ? x : y), test.step * index, 0.001);
        }
    }
}

// A tag of -1 stands for no selection, both before the first tap and after the selection is
// cleared.
TEST_F(ButtonBarTest, ReportsEachChangeOfSelectionByTag)
{
    ZanUIComponentButton* a = addTab(1, ZanUIComponentButton::kModeLatch);
    ZanUIComponentButton* b = addTab(2, ZanUIComponentButton::kModeLatch);
    ZanUIComponentButton* toggle = addTab(3, ZanUIComponentButton::kModeToggle);
    m_bar->setSize(fixedFromInt(480), fixedFromInt(68));
    frame();
    tap(a);
    EXPECT_EQ(m_listener.take(), (Reports { { 1, -1 } }));
    tap(b);
    EXPECT_EQ(m_listener.take(), (Reports { { 2, 1 } }));
    // Selecting b has put a back to its normal state, so only one tab stays latched.
    EXPECT_EQ(a->getState(), 0u);
    // Tapping the selected tab again still reports, with the same tag as new and old.
    tap(b);
    EXPECT_EQ(m_listener.take(), (Reports { { 2, 2 } }));
    // Selecting and clearing by code must change the selection without a report. The next tap
    // shows that the clearing worked, as its old tag is -1 and not 1.
    m_bar->selectByTag(1);
    m_bar->deselectAll();
    EXPECT_TRUE(m_listener.take().empty());
    tap(toggle);
    // A second tap on a toggle button clears the selection, which arrives as the pair -1 and 3.
    tap(toggle);
    EXPECT_EQ(m_listener.take(), (Reports { { 3, -1 }, { -1, 3 } }));
}

// For a button that clicks at the press, a full tap must still give one report, and the release
// must not add another.
TEST_F(ButtonBarTest, ReselectAtPressForButtonsThatClickAtPress)
{
    ZanUIComponentButton* a = addTab(7, ZanUIComponentButton::kModeLatch, ZanUIComponentButton::kClickAtPress);
    m_bar->setSize(fixedFromInt(480), fixedFromInt(68));
    frame();
    tap(a);
    tap(a);
    EXPECT_EQ(m_listener.take(), (Reports { { 7, -1 }, { 7, 7 } }));
}

// addChild takes over the caller's reference even when the bar refuses the node, so the node is
// destroyed at once and no child is left behind.
TEST_F(ButtonBarTest, ReleasesANodeThatIsNoButton)
{
    int deleted = 0;
    m_bar->addChild(new CountedNode(m_display, &deleted));
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(m_bar->getChildCount(), 0);
}

// Gives the slider its images under their resource paths, so the install folder has to be set
// before those paths are built.
class VolumeSliderTest : public WidgetTestScene {
protected:
    void SetUp() override
    {
        WidgetTestScene::SetUp();
        InstallFolder::instance()->setFolder(L"\\Program Files\\Velmora\\");
        for (const wchar_t* name : { L"button_small.png", L"button_small_down.png", L"vol_low.png", L"vol_high.png" })
            image(resourcePath(name), 40, 40);
        image(resourcePath(L"volume_bar.png"), 10, 30);
        image(resourcePath(L"volume_bar_tapped.png"), 10, 30);
    }
    void TearDown() override
    {
        // The scene goes first, while the install folder still exists, and the folder's instance
        // is destroyed last.
        WidgetTestScene::TearDown();
        InstallFolder::destroy();
    }
    // A portrait slider whose top centre is at (240, 300): it spans x 110 to 370.
    VolumeSlider* makeSlider()
    {
        m_slider = new VolumeSlider(m_display, m_input, m_effects, m_factory);
        m_slider->setPosition(0, fixedFromInt(300 - kWindowHeight / 2), 0);
        m_slider->enableInput();
        m_root->addChild(m_slider);
        m_slider->setListener(&m_listener);
        // A frame of no time lets the slider settle before a test reads its boxes, without moving
        // the clock.
        frame(0);
        return m_slider;
    }
    // Keeps each reported level, repeated ones included, so the tests can count reports and not
    // only changes.
    struct Recorder final : VolumeSliderListener {
        void onVolumeChanged(VolumeSlider* slider, int level) override { levels.push_back(level); }
        std::vector<int> levels;
    };

    VolumeSlider* m_slider = nullptr;
    Recorder m_listener;
};

TEST_F(VolumeSliderTest, TouchSetsTheLevelAtTheTouchedSegment)
{
    makeSlider();
    ASSERT_NE(m_slider->getPlusButton(), nullptr);
    ASSERT_NE(m_slider->getSegment(13), nullptr);
    EXPECT_EQ(m_slider->getWidth(), fixedFromInt(260));
    struct Case {
        LONG x;
        int level;
    };
    // Level = floor(15 d / 260) for the distance d from the left edge, clamped to 14.
    for (const Case& test : { Case { 110, 0 }, Case { 127, 0 }, Case { 128, 1 }, Case { 240, 7 }, Case { 353, 14 },
             Case { 370, 14 } }) {
        // The cases sit around the steps: x 127 is 17 from the left edge, 15 * 17 / 260 = 0.98, so
        // level 0; x 128 gives 1.04, so level 1; x 240 gives 7.5, so level 7. At the right edge, x
        // 370 gives 15 and is clamped to 14.
        SCOPED_TRACE(test.x);
        POINT point { test.x, 320 };
        bool handled = false;
        m_slider->onTouch(IZanUIInputListener::kTouchPressed, &point, 0, &handled);
        EXPECT_EQ(m_slider->getLevel(), test.level);
        EXPECT_EQ(m_listener.levels.back(), test.level);
    }
    // Each drag step reports, also without a change.
    m_listener.levels.clear();
    // These three points give 7.5, 7.6 and 7.7, so the level stays 7 while three reports are
    // expected.
    for (LONG x : { 240, 242, 244 }) {
        POINT point { x, 320 };
        bool handled = false;
        m_slider->onTouch(IZanUIInputListener::kTouchDrag, &point, 0, &handled);
    }
    EXPECT_EQ(m_listener.levels, (std::vector<int> { 7, 7, 7 }));
    // Level 7 fills the segments 0 to 6 and leaves the rest empty; level 0 would fill none.
    for (int index = 0; index < VolumeSlider::kSegments; ++index)
        EXPECT_EQ(m_slider->getSegment(index)->getTexture(0),
            index < 7 ? m_slider->getFilledTexture() : m_slider->getEmptyTexture());
}

// In landscape the level grows from the bottom to the top. The window is turned before the slider
// is made, and the touches lie one pixel inside each end, so they give the lowest and the highest
// level.
TEST_F(VolumeSliderTest, LandscapeCountsUpwards)
{
    turn(true);
    makeSlider();
    EXPECT_EQ(m_slider->getHeight(), fixedFromInt(175));
    ZanUINode::ScreenBox box = m_slider->screenBox();
    LONG x = static_cast<LONG>((box.left + box.width / 2) >> 16);
    POINT bottom { x, static_cast<LONG>((box.top + box.height) >> 16) - 1 };
    POINT top { x, static_cast<LONG>((box.top >> 16) + 1) };
    bool handled = false;
    m_slider->onTouch(IZanUIInputListener::kTouchPressed, &bottom, 0, &handled);
    EXPECT_EQ(m_slider->getLevel(), 0);
    m_slider->onTouch(IZanUIInputListener::kTouchPressed, &top, 0, &handled);
    EXPECT_EQ(m_slider->getLevel(), 14);
}

// Presses the plus button without a release and lets only the test clock move, so the steps after
// the press come from the slider's own timer.
TEST_F(VolumeSliderTest, HeldPlusStepsEvery200MillisecondsAndStopsAtTheTop)
{
    makeSlider();
    m_slider->setLevel(10);
    // Drops anything setLevel may have reported, so only the held button's steps are counted.
    m_listener.levels.clear();
    ZanUIComponentButton* plus = m_slider->getPlusButton();
    ZanUINode::ScreenBox box = plus->screenBox();
    POINT point { static_cast<LONG>((box.left + box.width / 2) >> 16), static_cast<LONG>((box.top + box.height / 2) >> 16) };
    bool handled = false;
    m_slider->onTouch(IZanUIInputListener::kTouchPressed, &point, 0, &handled);
    EXPECT_TRUE(handled);
    std::vector<std::pair<DWORD, int>> steps;
    // The top is reached after about 640 ms; the remaining frames up to 1200 ms would show a step
    // that went past it.
    for (DWORD passed = 20; passed <= 1200; passed += 20) {
        size_t before = m_listener.levels.size();
        frame(20);
        // A longer list after the frame means a step came in it; the time noted is the end of that
        // frame, so it is exact to 20 ms only.
        if (m_listener.levels.size() > before) steps.emplace_back(passed, m_listener.levels.back());
    }
    // 11 at the timer's first step, then one step every 200 ms up to 14, and no more.
    ASSERT_EQ(steps.size(), 4u);
    EXPECT_LE(steps[0].first, 40u);
    for (size_t index = 0; index < steps.size(); ++index)
        EXPECT_EQ(steps[index].second, 11 + static_cast<int>(index));
    // The first gap is measured in frames of 20 ms and may come out as 180 or 200; the tolerance
    // takes both, while the later gaps must be exactly 200.
    EXPECT_NEAR(static_cast<double>(steps[1].first - steps[0].first), 190, 21);
    EXPECT_EQ(steps[2].first - steps[1].first, 200u);
    EXPECT_EQ(steps[3].first - steps[2].first, 200u);
    // At the top the plus button is dimmed and back in its normal state although the touch was
    // never released, while the minus button keeps its full alpha.
    EXPECT_EQ(plus->getAlpha(), VolumeSlider::kDimmedAlpha);
    EXPECT_EQ(plus->getState(), 0u);
    EXPECT_EQ(m_slider->getMinusButton()->getAlpha(), 0x10000);
}


class TimeSliderTest : public WidgetTestScene { };

// The bar's width is the track's width times position over duration, with the position clamped to
// the range from 0 to the duration.
TEST_F(TimeSliderTest, BarIsThePositionsShareOfTheTrack)
{
    auto* slider = new TimeSlider(m_display);
    m_root->addChild(slider);
    slider->setSize(fixedFromInt(300), fixedFromInt(10));
    struct Case {
        std::int64_t duration;
        std::int64_t position;
        std::int64_t stored;
        double width;
    };
    // 1 of 4 gives 75 of 300 pixels; 5 is stored as 4 and fills the track; -3 is stored as 0. A
    // duration of 0 must give an empty bar and not a division by zero. The last case uses times
    // too large for 32 bits and must still give a quarter, 75.
    for (const Case& test : { Case { 4, 1, 1, 75 }, Case { 4, 5, 4, 300 }, Case { 4, -3, 0, 0 }, Case { 0, 2, 0, 0 },
             Case { 40000000000, 10000000000, 10000000000, 75 } }) {
        SCOPED_TRACE(test.position);
        // One slider runs through the cases, so the duration is set first: the position is clamped
        // against the new duration and not the one of the case before.
        slider->setDuration(test.duration);
        slider->setPosition(test.position);
        EXPECT_EQ(slider->getPosition(), test.stored);
        EXPECT_NEAR(fixedToDouble(slider->getBarSprite()->getWidth()), test.width, 0.01);
        EXPECT_EQ(slider->getBarSprite()->getHeight(), fixedFromInt(10));
    }
    EXPECT_EQ(slider->getTrackSprite()->getWidth(), fixedFromInt(300));
    // The bar is drawn over the track: an earlier sibling.
    EXPECT_EQ(slider->getChild(0), slider->getBarSprite());
}

} // namespace

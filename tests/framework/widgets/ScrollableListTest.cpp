// The scrollable list on the test clock without GL: placing and suspending rows, drags with the resistance
// beyond the ends, the fling's speed, limit and length, the hand-over to the spring, caught flings and taps,
// keys, removal arithmetic, the scroll indicator, and rows added and removed on another thread while the UI
// thread runs frames.
#include "ListTestRows.h"
#include "WidgetTestScene.h"
#include "framework/ui/ZanUIInterpolationEffect.h"
#include "framework/widgets/UIComponentScrollIndicator.h"
#include "framework/widgets/UIComponentScrollableList.h"

#include <cmath>
#include <thread>

namespace {

using velmora::test::RowRecord;
using velmora::test::TestRow;
using velmora::test::WidgetTestScene;
using List = UIComponentScrollableList;

constexpr LONG kListTop = 100;
constexpr LONG kViewHeight = 300;

double pixels(std::int64_t value)
{
    return static_cast<double>(value) / 65536.0;
}

class ScrollableListTest : public WidgetTestScene {
protected:
    // A list 480 x 300 at (0, 100) with rows of these heights.
    List* makeList(const std::vector<LONG>& heights)
    {
        m_list = new List(m_display, m_input);
        placeAt(m_list, 0, kListTop, 480, kViewHeight);
        m_list->enableInput();
        m_root->addChild(m_list);
        for (LONG height : heights) {
            auto* row = new TestRow(m_display, height);
            m_rows.push_back(row);
            m_list->addItem(row, false);
        }
        frame(0);
        return m_list;
    }
    List* makeUniformList(int count, LONG height) { return makeList(std::vector<LONG>(count, height)); }

    void touch(UINT type, LONG y)
    {
        POINT point { 240, y };
        bool handled = false;
        m_list->onTouch(type, &point, m_clock.now(), &handled);
    }
    // Pressed at y, then moved by step pixels per 30-ms frame, count times, then let go.
    void flick(LONG y, LONG step, int count)
    {
        touch(IZanUIInputListener::kTouchPressed, y);
        frame(30);
        for (int index = 1; index <= count; ++index) {
            touch(IZanUIInputListener::kTouchDrag, y - step * index);
            frame(30);
        }
        touch(IZanUIInputListener::kTouchDragEnded, y - step * count);
    }
    // Frames of 30 ms until the list rests; the time it took.
    DWORD settle(DWORD limit = 5000)
    {
        DWORD passed = 0;
        while (m_list->getMotionState() != List::kStateAtRest && passed < limit) {
            frame(30);
            passed += 30;
        }
        return passed;
    }

    List* m_list = nullptr;
    std::vector<TestRow*> m_rows;
    // Outlives the rows, which go with the scene at its tear-down.
    RowRecord m_record;
};

TEST_F(ScrollableListTest, RemovingAnItemMovesTheItemsBelowUp)
{
    makeList({ 50, 60, 70 });
    m_list->removeChild(m_rows[1], true);
    EXPECT_EQ(m_list->getItemCount(), 2);
    EXPECT_EQ(m_list->getItemOffset(0), 0);
    EXPECT_EQ(m_list->getItemOffset(1), fixedFromInt(50));
    EXPECT_EQ(m_list->getContentHeight(), fixedFromInt(120));
    // A row that releases itself leaves the list the same way.
    m_rows[2]->release();
    EXPECT_EQ(m_list->getItemCount(), 1);
    EXPECT_EQ(m_list->getContentHeight(), fixedFromInt(50));
}

TEST_F(ScrollableListTest, PlacesRowsInTheViewAndSuspendsFarOnes)
{
    makeUniformList(20, 100);
    frame();
    for (int index = 0; index < 20; ++index) {
        SCOPED_TRACE(index);
        TestRow* row = m_rows[index];
        bool inView = index < 3;
        bool near = index >= 3 && index < 7; // tops below 700 pixels: within 400 of the view's bottom
        EXPECT_EQ(row->testFlags(ZanUINode::kFlagVisible), inView);
        EXPECT_EQ(row->testFlags(List::kFlagSuspended), !inView && !near);
        EXPECT_EQ(row->getChild(0)->testFlags(List::kFlagSuspended), !inView && !near);
        EXPECT_EQ(row->getVisibilityLevel(), inView ? 2 : near ? 1 : 0);
        if (inView) {
            LONG y = 0;
            row->getPosition(nullptr, &y, nullptr);
            EXPECT_EQ(y, fixedFromInt(100 * index));
        }
    }
}

TEST_F(ScrollableListTest, ShortContentDragsAtAFifthAndSpringsBack)
{
    makeUniformList(2, 100);
    touch(IZanUIInputListener::kTouchPressed, 200);
    frame();
    touch(IZanUIInputListener::kTouchDrag, 300); // 100 pixels down, past the top
    frame();
    EXPECT_EQ(m_list->getOffset(), -fixedFromInt(20));
    EXPECT_TRUE(m_list->isOutOfRange());
    touch(IZanUIInputListener::kTouchDragEnded, 300);
    EXPECT_EQ(m_list->getMotionState(), List::kStateSpring);
    EXPECT_LT(settle(), 2000u);
    EXPECT_EQ(m_list->getOffset(), 0);
}

TEST_F(ScrollableListTest, FlingStartsAtTheFingersSpeedAndStopsAfterItsDuration)
{
    makeUniformList(50, 100);
    // 20 pixels a frame of 30 ms: 100 pixels in the last 150 ms.
    flick(390, 20, 8);
    EXPECT_EQ(m_list->getVelocity(), fixedFromInt(100));
    ASSERT_EQ(m_list->getMotionState(), List::kStateFlinging);
    std::int64_t start = m_list->getOffset();
    EXPECT_EQ(start, fixedFromInt(160));
    frame(30);
    // 9 steps of 10.6667 pixels in 150 ms: 0.64 pixels a millisecond, less the braking.
    EXPECT_NEAR(pixels(m_list->getOffset() - start), 18.82, 0.1);
    DWORD duration = 30;
    while (m_list->getMotionState() == List::kStateFlinging && duration < 2000) {
        frame(30);
        duration += 30;
    }
    // 0.06 / 0.07856 s, ended at the first frame at or after it.
    EXPECT_GE(duration, 764u);
    EXPECT_LT(duration, 794u);
    settle();
    // s0 t + a t^2 / 2 over the duration, in units of 10.6667 pixels a millisecond.
    double t = 0.06 / 0.07856;
    EXPECT_NEAR(pixels(m_list->getOffset() - start), (0.06 * t - 0.07856 * t * t / 2) * 1000 * 699050 / 65536, 1.0);
}

TEST_F(ScrollableListTest, FastFlicksAreLimited)
{
    makeUniformList(200, 100);
    flick(390, 100, 4); // 400 pixels in 150 ms, far above the limit
    std::int64_t start = m_list->getOffset();
    frame(30);
    // 0.15 units a millisecond: 1.6 pixels a millisecond, less the braking.
    EXPECT_NEAR(pixels(m_list->getOffset() - start), (0.15 - 0.07856 * 0.015) * 30 * 699050 / 65536.0, 0.1);
}

TEST_F(ScrollableListTest, FlingPastTheEndHandsOverToTheSpring)
{
    makeUniformList(10, 100); // maximum offset 700
    flick(390, 60, 10); // to 600 pixels, then fast
    bool passedTheEnd = false;
    for (int index = 0; index < 200 && m_list->getMotionState() != List::kStateAtRest; ++index) {
        frame(30);
        passedTheEnd = passedTheEnd || m_list->getMotionState() == List::kStateSpring;
    }
    EXPECT_TRUE(passedTheEnd);
    EXPECT_EQ(m_list->getOffset(), m_list->getMaxOffset());
    EXPECT_EQ(m_list->getMaxOffset(), fixedFromInt(700));
}

TEST_F(ScrollableListTest, TouchDuringAFastFlingCatchesItAndIsNoTap)
{
    makeUniformList(50, 100);
    flick(390, 20, 8);
    frame(30);
    // Through the input manager: a press and its release without movement are a tap.
    m_input->onPointerDown({ 240, 150 });
    frame(30);
    m_input->onPointerUp({ 240, 150 });
    frame(30);
    for (TestRow* row : m_rows)
        EXPECT_TRUE(row->taps.empty());
    std::int64_t caught = m_list->getOffset();
    settle();
    EXPECT_EQ(m_list->getOffset(), caught);
    // Now at rest: the tap reaches the row under the finger, with type 4.
    m_input->onPointerDown({ 240, 150 });
    frame(30);
    m_input->onPointerUp({ 240, 150 });
    frame(30);
    int hit = static_cast<int>((pixels(caught) + 50) / 100);
    EXPECT_EQ(m_rows[hit]->taps, std::vector<UINT> { IZanUIInputListener::kTouchTap });
}

TEST_F(ScrollableListTest, UpAndDownKeysScrollWithinTheContent)
{
    makeUniformList(5, 100); // maximum offset 200
    m_list->activate();
    m_list->clearFocus();
    bool handled = false;
    m_list->onKey(IZanUIInputListener::kKeyUp, IZanUIInputListener::kKeyPressed, &handled);
    EXPECT_FALSE(handled);
    m_list->onKey(IZanUIInputListener::kKeyDown, IZanUIInputListener::kKeyPressed, &handled);
    EXPECT_TRUE(handled);
    settle();
    EXPECT_EQ(m_list->getOffset(), fixedFromInt(50));
    for (int step = 0; step < 4; ++step) {
        handled = false;
        m_list->onKey(IZanUIInputListener::kKeyDown, IZanUIInputListener::kKeyPressed, &handled);
        settle();
    }
    EXPECT_EQ(m_list->getOffset(), fixedFromInt(200));
    EXPECT_FALSE(handled);
}

TEST_F(ScrollableListTest, FocusMovedByKeysScrollsTheFocusedRowIntoView)
{
    makeUniformList(6, 100);
    m_list->activate();
    ASSERT_EQ(m_list->getFocusIndex(), 0);
    auto press = [this](UINT key) {
        bool handled = false;
        m_list->onKey(key, IZanUIInputListener::kKeyPressed, &handled);
        return handled;
    };
    for (int step = 0; step < 3; ++step)
        EXPECT_TRUE(press(IZanUIInputListener::kKeyRight));
    // Row 3 ends at 400: the view moves so that it ends there.
    settle();
    EXPECT_EQ(m_list->getFocusIndex(), 3);
    EXPECT_EQ(m_list->getOffset(), fixedFromInt(100));
    for (int step = 0; step < 3; ++step)
        press(IZanUIInputListener::kKeyLeft);
    settle();
    EXPECT_EQ(m_list->getOffset(), 0);
    // Deactivated and activated again, the list gives the focus back to the row it had.
    press(IZanUIInputListener::kKeyRight);
    m_list->deactivate();
    m_list->activate();
    EXPECT_EQ(m_list->getFocusIndex(), 1);
}

TEST_F(ScrollableListTest, RowsRemovedOnAnotherThreadAreReleasedAtTheNextFrame)
{
    makeList({});
    for (int index = 0; index < 5; ++index)
        m_list->addItem(new TestRow(m_display, 100, &m_record), false);
    // The frame links the rows into its layer lists, which the display draws after it.
    ZanUINode::LayerLists lists {};
    m_root->update(lists);
    std::thread([this] { m_list->removeAllChildren(); }).join();
    EXPECT_EQ(m_list->getItemCount(), 0);
    EXPECT_EQ(m_record.deleted, 0);
    int linked = 0;
    for (ZanUINode* node = lists[ZanUINode::kDefaultLayer]; node; node = node->getNextInLayer())
        linked += node->testFlags(ZanUINode::kFlagDrawable) ? 1 : 0;
    EXPECT_EQ(linked, 3);
    frame();
    EXPECT_EQ(m_record.deleted, 5);
}

TEST_F(ScrollableListTest, RowsAddedOnAnotherThreadWhileFramesRun)
{
    makeList({});
    constexpr int kRows = 300;
    std::atomic<bool> done { false };
    std::thread adder([&] {
        for (int index = 0; index < kRows; ++index) {
            auto* row = new TestRow(m_display, 40, &m_record);
            m_list->addItem(row, false);
            if (index % 10 == 9) m_list->removeChild(row, true);
        }
        done = true;
    });
    // The UI thread keeps drawing and scrolling meanwhile.
    for (int index = 0; !done || index < 10; ++index) {
        m_clock.advance(16);
        ZanUINode::LayerLists lists {};
        m_root->update(lists);
        for (int layer = 0; layer < static_cast<int>(ZanUINode::kLayerCount); ++layer)
            for (ZanUINode* node = lists[layer]; node; node = node->getNextInLayer())
                EXPECT_TRUE(node->testFlags(ZanUINode::kFlagVisible));
        if (index % 20 == 0) m_list->scrollTo(fixedFromInt(index));
    }
    adder.join();
    frame();
    EXPECT_EQ(m_list->getItemCount(), kRows - kRows / 10);
    EXPECT_EQ(m_list->getContentHeight(), fixedFromInt(40 * (kRows - kRows / 10)));
    EXPECT_EQ(m_record.deleted, kRows / 10);
    for (int index = 0; index < m_list->getItemCount(); ++index)
        EXPECT_EQ(m_list->getItemOffset(index), fixedFromInt(40 * index));
}

class ScrollIndicatorTest : public ScrollableListTest {
protected:
    UIComponentScrollIndicator* makeIndicator()
    {
        auto* indicator = new UIComponentScrollIndicator(m_display, m_effects);
        EXPECT_EQ(indicator->create(), S_OK);
        placeAt(indicator, 470, kListTop, 10, kViewHeight);
        m_root->addChild(indicator);
        return indicator;
    }
    static LONG length(ZanUINode* node) { return node->getHeight(); }
    static LONG top(ZanUINode* node)
    {
        LONG y = 0;
        node->getPosition(nullptr, &y, nullptr);
        return y;
    }
};

TEST_F(ScrollIndicatorTest, ThumbShowsTheVisiblePartAndIsAtLeastEightPixels)
{
    UIComponentScrollIndicator* indicator = makeIndicator();
    struct Case {
        std::int64_t content;
        std::int64_t offset;
        double thumbTop;
        LONG thumbLength;
    };
    const Case cases[] = {
        { 1000, 0, 0, 90 },
        { 1000, 700, 210, 90 },
        { 1000, -50, 0, 75 }, // pulled past the top: the visible part is clamped into the range
        { 100000, 0, 0, 8 },
        { 100000, 99700, 291.07, 8 }, // the short thumb moves up so that it ends at the visible end
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.offset);
        indicator->onListMoved(fixedFromInt(kViewHeight), test.content << 16, test.offset << 16);
        EXPECT_NEAR(pixels(top(indicator->getThumbSprite())), test.thumbTop, 0.05);
        EXPECT_NEAR(pixels(length(indicator->getThumbSprite())), test.thumbLength, 0.05);
        EXPECT_NEAR(pixels(length(indicator->getThumbInnerSprite())), test.thumbLength - 2, 0.05);
        EXPECT_EQ(length(indicator->getFrameSprite()), fixedFromInt(kViewHeight));
    }
}

TEST_F(ScrollIndicatorTest, FadesInWhileTheListMovesAndOutASecondAfter)
{
    makeUniformList(20, 100);
    UIComponentScrollIndicator* indicator = makeIndicator();
    m_list->setMovementListener(indicator);
    // The list is longer than its view: the bar fades in at the first frame, out a second after.
    for (int index = 0; index < 80; ++index)
        frame(30);
    EXPECT_EQ(indicator->getThumbSprite()->getAlpha(), 0);
    m_list->scrollTo(fixedFromInt(500));
    frame(30);
    EXPECT_TRUE(indicator->isFadingIn());
    settle();
    for (int index = 0; index < 20 && indicator->isFadingIn(); ++index)
        frame(30);
    ASSERT_FALSE(indicator->isFadingIn());
    EXPECT_EQ(indicator->getThumbSprite()->getAlpha(), 0x10000);
    // (The effects' clock drops what lies more than 500 ms behind: frames of 30 ms.)
    for (int index = 0; index < 30; ++index)
        frame(30);
    EXPECT_EQ(indicator->getThumbSprite()->getAlpha(), 0x10000);
    for (int index = 0; index < 20; ++index)
        frame(30);
    EXPECT_EQ(indicator->getThumbSprite()->getAlpha(), 0);
}

TEST_F(ScrollIndicatorTest, StaysHiddenWhenTheContentFits)
{
    makeUniformList(2, 100);
    UIComponentScrollIndicator* indicator = makeIndicator();
    m_list->setMovementListener(indicator);
    for (int index = 0; index < 50; ++index)
        frame(30);
    m_list->scrollTo(0);
    for (int index = 0; index < 20; ++index)
        frame(30);
    EXPECT_FALSE(indicator->isFadingIn());
    EXPECT_EQ(indicator->getThumbSprite()->getAlpha(), 0);
}

} // namespace

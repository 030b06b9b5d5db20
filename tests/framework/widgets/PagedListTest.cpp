// The paged list and its arrow control on the test clock without GL: moves by item and page, the last index,
// the spring that aims past the end and the clamp after it, fading of cut rows, taps and ignored drags, the
// arrows' tap and hold, dimming and hiding, and position reports made on another thread.
#include "ListTestRows.h"
#include "WidgetTestScene.h"
#include "framework/base/InstallFolder.h"
#include "framework/ui/ZanUIComponentButton.h"
#include "framework/widgets/PagedList.h"
#include "framework/widgets/PagedListControl.h"
#include "framework/widgets/ResourcePath.h"

#include <thread>

namespace {

using velmora::test::TestRow;
using velmora::test::WidgetTestScene;

// The tests drive a real list and a real arrow control, either joined to each other or each facing
// a recorder that keeps what it was told in order. Commands go from the control to the list, and
// position reports (at the first item, at the last) come back from the list to whichever listener
// is set. A command changes the index at once, while the offset follows over later frames, so
// tests that check offsets let the spring settle first.
class RecordingCommands final : public IPagedListControlListener {
public:
    void onControlCommand(int command) override { commands.push_back(command); }
    std::vector<int> commands;
};

class RecordingPosition final : public IPagedListListener {
public:
    void onListPosition(bool isFirst, bool isLast) override { reports.emplace_back(isFirst, isLast); }
    std::vector<std::pair<bool, bool>> reports;
};

class PagedListTest : public WidgetTestScene {
protected:
    // The control's arrow pictures are looked up under the install folder, so the folder is set
    // before the paths are built, and both are ready before a test calls makeControl. The 40-pixel
    // height given here enters the arrow positions checked below.
    void SetUp() override
    {
        WidgetTestScene::SetUp();
        InstallFolder::instance()->setFolder(L"\\Program Files\\Velmora\\");
        for (const wchar_t* name : { L"button_arrow_up.png", L"button_arrow_up_pressed.png", L"button_arrow_down.png",
                 L"button_arrow_down_pressed.png" })
            image(resourcePath(name), 60, 40);
    }
    // Reverse order of SetUp: the scene and its components go while the install folder still
    // exists.
    void TearDown() override
    {
        WidgetTestScene::TearDown();
        InstallFolder::destroy();
    }

    // A list 480 x 350 at (0, 100) with count rows of 100 pixels.
    PagedList* makeList(int count)
    {
        // Size and listener are set before the rows go in, so m_position hears the reports that
        // adding them causes. Tests that compare the whole record clear it first.
        m_list = new PagedList(m_display, m_input);
        placeAt(m_list, 0, 100, 480, 350);
        m_list->enableInput();
        m_root->addChild(m_list);
        m_list->setPagedListListener(&m_position);
        for (int index = 0; index < count; ++index) {
            m_rows.push_back(new TestRow(m_display, 100));
            m_list->addItem(m_rows.back(), false);
        }
        frame(0);
        return m_list;
    }
    PagedListControl* makeControl()
    {
        m_control = new PagedListControl(m_display, m_input, m_effects, m_factory);
        placeAt(m_control, 400, 100, 0, 0);
        m_control->enableInput();
        m_root->addChild(m_control);
        return m_control;
    }
    void settle()
    {
        // Gives up after 100 frames, 3 seconds of test time, without failing by itself. A list
        // that never rests shows up only in the caller's expectations.
        for (int index = 0; index < 100 && m_list->getMotionState() != UIComponentScrollableList::kStateAtRest; ++index)
            frame(30);
    }
    void command(int value)
    {
        m_list->onControlCommand(value);
        settle();
    }

    PagedList* m_list = nullptr;
    PagedListControl* m_control = nullptr;
    // Plain pointers to rows that belong to the list. Removing rows from the list does not clear
    // them here, so a test that does so must not use them afterwards.
    std::vector<TestRow*> m_rows;
    RecordingPosition m_position;
};

TEST_F(PagedListTest, MovesByPagesAndComesToRestAtItemTops)
{
    makeList(10);
    // Ten rows make 1000 pixels, so a view of 350 can move by at most 650. The first item top at
    // or beyond that is item 7's, at 700.
    EXPECT_EQ(m_list->getLastIndex(), 7);
    // A page forward goes to the item that holds the point 350 pixels below the current item's
    // top: 0 + 350 lies in item 3, 300 + 350 in item 6, and 600 + 350 in item 9, which is held to
    // the last index, 7.
    const int forward[] = { 3, 6, 7 };
    for (int expected : forward) {
        command(IPagedListControlListener::kNextPage);
        EXPECT_EQ(m_list->getCurrentIndex(), expected);
    }
    // The spring aims at item 7's top (700), the frame then clamps the view to the maximum offset.
    EXPECT_EQ(m_list->getOffset(), fixedFromInt(650));
    // Counted from item 7's top and not from the clamped offset: 700 - 350 = 350, and the next top
    // at or after it is item 4's at 400. Starting from 650 would give 300 and item 3.
    command(IPagedListControlListener::kPreviousPage);
    EXPECT_EQ(m_list->getCurrentIndex(), 4);
    EXPECT_EQ(m_list->getOffset(), fixedFromInt(400));
    command(IPagedListControlListener::kPreviousItem);
    EXPECT_EQ(m_list->getCurrentIndex(), 3);
    // 300 - 350 is not positive: back to the first item.
    command(IPagedListControlListener::kPreviousPage);
    EXPECT_EQ(m_list->getCurrentIndex(), 0);
    EXPECT_EQ(m_list->getOffset(), 0);
    EXPECT_EQ(m_position.reports.back(), std::make_pair(true, false));
}

TEST_F(PagedListTest, AddsManyItemsSkippingNullEntries)
{
    makeList(0);
    // A null array adds nothing, whatever count comes with it.
    m_list->addItems(nullptr, false, 3);
    ZanUIComponent* items[] = { new TestRow(m_display, 100), nullptr, new TestRow(m_display, 200),
        new TestRow(m_display, 100) };
    m_position.reports.clear();
    // The count covers the null entry too. The three real rows start at 0, 100 and 300 and end at
    // 400, so the view can move by 50 and item 1 is the last index. The whole batch makes a single
    // report, not one per row.
    m_list->addItems(items, false, 4);
    EXPECT_EQ(m_list->getItemCount(), 3);
    EXPECT_EQ(m_list->getItemOffset(2), fixedFromInt(300));
    EXPECT_EQ(m_list->getContentHeight(), fixedFromInt(400));
    EXPECT_EQ(m_list->getLastIndex(), 1);
    EXPECT_EQ(m_position.reports, (std::vector<std::pair<bool, bool>> { { true, false } }));
    // A row of a list that is its only row and taller than the view: the last index stays 0.
    m_list->removeAllChildren();
    m_list->addItem(new TestRow(m_display, 500), false);
    EXPECT_EQ(m_list->getLastIndex(), 0);
    // Both ends are reported at once although 150 pixels of the row lie below the view, because
    // there is no other item to move to.
    EXPECT_EQ(m_position.reports.back(), std::make_pair(true, true));
}

TEST_F(PagedListTest, KeysMoveOneItemAndStopAtTheEnds)
{
    makeList(10);
    m_position.reports.clear();
    bool handled = false;
    // At the first item the key is left unhandled and the index stays, but the list still starts
    // its spring and reports its position again.
    m_list->onKey(IZanUIInputListener::kKeyUp, IZanUIInputListener::kKeyPressed, &handled);
    EXPECT_FALSE(handled);
    EXPECT_EQ(m_list->getCurrentIndex(), 0);
    EXPECT_EQ(m_list->getMotionState(), UIComponentScrollableList::kStateSpring);
    EXPECT_EQ(m_position.reports, (std::vector<std::pair<bool, bool>> { { true, false } }));
    // Nine presses with no frame between them: each must count from the index the one before it
    // set, not from where the view is. Two more than needed, they also check the stop at item 7.
    for (int step = 0; step < 9; ++step)
        m_list->onKey(IZanUIInputListener::kKeyDown, IZanUIInputListener::kKeyPressed, &handled);
    settle();
    EXPECT_EQ(m_list->getCurrentIndex(), 7);
    EXPECT_EQ(m_position.reports.back(), std::make_pair(false, true));
}

TEST_F(PagedListTest, FadesRowsCutByTheView)
{
    makeList(10);
    frame();
    frame();
    EXPECT_EQ(m_rows[0]->getAlpha(), 0x10000);
    EXPECT_EQ(m_rows[3]->getAlpha(), 0x8000); // 300 to 400 in a view of 350
    // The view now covers 100 to 450, so row 1 is whole and row 4, from 400 to 500, is the one cut
    // in half.
    command(IPagedListControlListener::kNextItem);
    frame();
    EXPECT_EQ(m_rows[1]->getAlpha(), 0x10000);
    EXPECT_EQ(m_rows[4]->getAlpha(), 0x8000);
}

TEST_F(PagedListTest, TapsReachRowsAndDragsMoveNothing)
{
    makeList(10);
    // The press lands 60 pixels below the list's top, on row 0, and the drag goes 100 pixels up,
    // which would scroll a list that follows the finger.
    m_input->onPointerDown({ 240, 160 });
    frame();
    m_input->onPointerMove({ 240, 60 });
    frame();
    m_input->onPointerUp({ 240, 60 });
    frame();
    EXPECT_EQ(m_list->getOffset(), 0);
    EXPECT_EQ(m_list->getMotionState(), UIComponentScrollableList::kStateAtRest);
    m_input->onPointerDown({ 240, 160 });
    frame();
    m_input->onPointerUp({ 240, 160 });
    frame();
    // The whole record is compared, so this also shows that the earlier drag reached the row as no
    // touch at all.
    EXPECT_EQ(m_rows[0]->taps, std::vector<UINT> { IZanUIInputListener::kTouchTap });
}

TEST_F(PagedListTest, ControlHidesWhenEverythingFitsAndDimsTheArrowAtAnEnd)
{
    makeList(3);
    PagedListControl* control = makeControl();
    ASSERT_NE(control->getUpButton(), nullptr);
    ASSERT_NE(control->getDownButton(), nullptr);
    LONG downY = 0;
    control->getDownButton()->getPosition(nullptr, &downY, nullptr);
    // The up arrow's picture height, 40, plus a gap of 118.
    EXPECT_EQ(downY, fixedFromInt(40 + 118));
    m_list->setPagedListListener(control);
    control->setListener(m_list);
    // The size is the one the list already has. Setting it again makes the list report, which the
    // control needs because it became the listener after the rows were added.
    m_list->setSize(fixedFromInt(480), fixedFromInt(350));
    EXPECT_FALSE(control->testFlags(ZanUINode::kFlagVisible)); // 300 pixels of rows fit

    m_list->addItem(new TestRow(m_display, 100), false);
    EXPECT_TRUE(control->testFlags(ZanUINode::kFlagVisible));
    EXPECT_EQ(control->getUpButton()->getAlpha(), PagedListControl::kDimmedAlpha);
    EXPECT_FALSE(control->getUpButton()->isEnabled());
    EXPECT_EQ(control->getDownButton()->getAlpha(), 0x10000);
    EXPECT_TRUE(control->getDownButton()->isEnabled());
    // Four rows overflow the view by 50, so item 1 is already the last index and one page reaches
    // it. The arrows are checked with no frame in between: the report comes with the command, not
    // when the spring arrives.
    m_list->onControlCommand(IPagedListControlListener::kNextPage);
    EXPECT_EQ(control->getDownButton()->getAlpha(), PagedListControl::kDimmedAlpha);
    EXPECT_FALSE(control->getDownButton()->isEnabled());
    EXPECT_TRUE(control->getUpButton()->isEnabled());
}

TEST_F(PagedListTest, ReportsMadeOnAnotherThreadReachTheControlAtTheListsFrame)
{
    makeList(3);
    PagedListControl* control = makeControl();
    m_list->setPagedListListener(control);
    control->setListener(m_list);
    m_list->setSize(fixedFromInt(480), fixedFromInt(350));
    ASSERT_FALSE(control->testFlags(ZanUINode::kFlagVisible));
    // The join comes before the checks, so the control being still hidden is certain and not a
    // matter of timing: the row is in, but its report waits for the list's next frame on this
    // thread.
    std::thread([this] { m_list->addItem(new TestRow(m_display, 100), false); }).join();
    EXPECT_FALSE(control->testFlags(ZanUINode::kFlagVisible));
    frame();
    EXPECT_TRUE(control->testFlags(ZanUINode::kFlagVisible));
    EXPECT_FALSE(control->getUpButton()->isEnabled());
}

class ArrowHoldTest : public PagedListTest {
protected:
    void press(ZanUIComponentButton* button)
    {
        LONG x = 0;
        LONG y = 0;
        button->getPosition(&x, &y, nullptr);
        // The button's position is relative to the control, which makeControl puts at (400, 100).
        // Ten pixels further in is inside the arrow; for the down arrow y is 100 + 158 + 10 = 268.
        // The point is kept so that release lifts at the same place and no drag arises.
        m_point = { 400 + 10, 100 + fixedToInt(y) + 10 };
        m_input->onPointerDown(m_point);
    }
    void release() { m_input->onPointerUp(m_point); }

    POINT m_point {};
    RecordingCommands m_commands;
};

TEST_F(ArrowHoldTest, TapMovesAPageAndHoldingStepsItemsFasterAndFaster)
{
    PagedListControl* control = makeControl();
    control->setListener(&m_commands);
    frame(0);
    press(control->getDownButton());
    frame(30);
    release();
    frame(30);
    // Let go after 30 ms, well before the first repeat at 400, the press counts as a tap and sends
    // one page command.
    EXPECT_EQ(m_commands.commands, std::vector<int> { IPagedListControlListener::kNextPage });

    m_commands.commands.clear();
    press(control->getUpButton());
    frame(0);
    std::vector<DWORD> steps;
    // Frames of 5 ms let each step be timed to 5 ms, counted from the frame that took the press.
    for (DWORD passed = 5; passed <= 1000; passed += 5) {
        size_t before = m_commands.commands.size();
        frame(5);
        if (m_commands.commands.size() > before) steps.push_back(passed);
    }
    release();
    frame(5);
    // The first step comes after 400 ms, then the waits are 150, 145, 140 and 135, each 5 shorter.
    // The next would fall at 970 + 130 = 1100, after the loop ends.
    EXPECT_EQ(steps, (std::vector<DWORD> { 400, 550, 695, 835, 970 }));
    // Exactly five item commands: no frame sent two, and letting go after a hold adds no page
    // command.
    EXPECT_EQ(m_commands.commands, std::vector<int>(5, IPagedListControlListener::kPreviousItem));
}

} // namespace

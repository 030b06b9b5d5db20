// Input as the stylus and the keys deliver it: to the window under the stylus or holding the capture, in client
// coordinates, with double clicks for the classes that ask for them; keys to the focus window.
#include "window/InputRouter.h"

#include "WindowTestSupport.h"
#include "platform/kernel.h"
#include "platform/window.h"
#include "window/WindowSystem.h"

#include <gtest/gtest.h>

using namespace velmora::platform;
using velmora::test::LoggedMessage;
using velmora::test::MessageLog;
using velmora::test::pumpMessages;
using velmora::test::TestWindowClass;

namespace {

// The screen the tests aim at. The main window covers (0, 52) to (480, 748), and its visible child
// (10, 62) to (110, 112). The hidden child spans the main window's whole client area and the
// disabled window lies in the top left corner, so a search that ignored either state would pick
// the wrong target.
class WindowInput : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_main = m_class.create(WS_VISIBLE, nullptr, { 0, 52, 480, 748 });
        m_child = m_class.create(WS_CHILD | WS_VISIBLE, m_main, { 10, 10, 110, 60 });
        m_hidden = m_class.create(WS_CHILD, m_main, { 0, 0, 480, 696 });
        m_disabled = m_class.create(WS_VISIBLE | WS_DISABLED, nullptr, { 0, 0, 10, 10 });
        // Creating visible windows leaves messages behind. They are dispatched and dropped here so
        // that each test starts with an empty log.
        pumpMessages();
        MessageLog::instance().clear();
    }
    void TearDown() override
    {
        DestroyWindow(m_disabled);
        // The two child windows go with their parent.
        DestroyWindow(m_main);
        // The clock is shared by the process, so a time set by one test would otherwise stay in
        // force for the next.
        setTickCountForTest(false, 0);
    }

    // The pointer and key messages the windows got.
    std::vector<LoggedMessage> input()
    {
        // Whatever still waits in the queue has to be dispatched before it shows up in the log.
        // The log is cleared afterwards, so each call returns what came since the previous one.
        pumpMessages();
        auto logged = MessageLog::instance().only(
            { WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_KEYDOWN, WM_KEYUP, WM_CHAR });
        MessageLog::instance().clear();
        return logged;
    }

    TestWindowClass m_class { L"InputWindow", CS_DBLCLKS };
    HWND m_main = nullptr;
    HWND m_child = nullptr;
    HWND m_hidden = nullptr;
    HWND m_disabled = nullptr;
};

// The message is not kept, so a press and a release of the same key give two equal entries.
struct RecordingKeys : KeyObserver {
    std::vector<std::pair<HWND, UINT>> keys;
    void keyRouted(HWND target, UINT message, UINT virtualKey) override { keys.emplace_back(target, virtualKey); }
};

} // namespace

TEST_F(WindowInput, TheTopmostVisibleWindowUnderTheStylusGetsItInClientCoordinates)
{
    // The child starts at (10, 62) on the screen, so (20, 72) becomes (10, 10) in its client area.
    // The later press at (200, 300) misses the child and reaches the main window as (200, 300 -
    // 52), which is (200, 248).
    ASSERT_TRUE(InputRouter::pointer(PointerAction::Down, { 20, 72 }));
    ASSERT_TRUE(InputRouter::pointer(PointerAction::Move, { 30, 80 }));
    ASSERT_TRUE(InputRouter::pointer(PointerAction::Up, { 30, 80 }));
    ASSERT_TRUE(InputRouter::pointer(PointerAction::Down, { 200, 300 }));
    // A point without a target is refused and leaves no message, which is why five calls give four
    // entries.
    EXPECT_FALSE(InputRouter::pointer(PointerAction::Down, { 5, 5 })) << "only a disabled window lies there";
    auto logged = input();
    ASSERT_EQ(logged.size(), 4u);
    EXPECT_EQ(logged[0].window, m_child);
    EXPECT_EQ(logged[0].message, static_cast<UINT>(WM_LBUTTONDOWN));
    EXPECT_EQ(logged[0].wParam, static_cast<WPARAM>(MK_LBUTTON));
    EXPECT_EQ(logged[0].lParam, MAKELPARAM(10, 10));
    EXPECT_EQ(logged[1].message, static_cast<UINT>(WM_MOUSEMOVE));
    EXPECT_EQ(logged[1].wParam, static_cast<WPARAM>(MK_LBUTTON)) << "moves while pressed";
    EXPECT_EQ(logged[2].message, static_cast<UINT>(WM_LBUTTONUP));
    EXPECT_EQ(logged[2].wParam, 0u);
    EXPECT_EQ(logged[3].window, m_main);
    EXPECT_EQ(logged[3].lParam, MAKELPARAM(200, 248));
}

TEST_F(WindowInput, TheCaptureTakesThePointerAnywhere)
{
    // Without the capture, (5, 5) would find only the disabled window. With it, the point goes to
    // the main window as y = 5 - 52 = -47, so the coordinates must be read as signed 16-bit
    // values.
    SetCapture(m_main);
    ASSERT_TRUE(InputRouter::pointer(PointerAction::Move, { 5, 5 }));
    auto logged = input();
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].window, m_main);
    EXPECT_EQ(GET_X_LPARAM(logged[0].lParam), 5);
    EXPECT_EQ(GET_Y_LPARAM(logged[0].lParam), -47) << "above the window, signed";
    ReleaseCapture();
}

TEST_F(WindowInput, ASecondPressSoonAndCloseOnADoubleClickClassIsADoubleClick)
{
    TestWindowClass plain(L"PlainInputWindow");
    // This strip lies below the main window, which ends at 748, so a press at y = 780 can only
    // reach the class without double clicks.
    HWND single = plain.create(WS_VISIBLE, nullptr, { 0, 760, 480, 800 });
    struct Case {
        POINT first;
        DWORD later;
        POINT second;
        UINT expected;
    };
    // The first case is near enough in time and place: 100 ms later and (2, 3) pixels away. Each
    // of the others breaks a condition: 600 ms is too late, 10 pixels are too far, the fourth goes
    // from the child to the main window, and the last one uses the plain class.
    const Case cases[] = {
        { { 100, 300 }, 100, { 102, 303 }, WM_LBUTTONDBLCLK },
        { { 100, 300 }, 600, { 100, 300 }, WM_LBUTTONDOWN },
        { { 100, 300 }, 100, { 110, 300 }, WM_LBUTTONDOWN },
        { { 20, 72 }, 100, { 200, 300 }, WM_LBUTTONDOWN },
        { { 100, 780 }, 100, { 100, 780 }, WM_LBUTTONDOWN },
    };
    DWORD now = 100000;
    for (const Case& entry : cases) {
        // Ten seconds between cases keep the last press of one from pairing with the first press
        // of the next.
        now += 10000;
        setTickCountForTest(true, now);
        InputRouter::pointer(PointerAction::Down, entry.first);
        InputRouter::pointer(PointerAction::Up, entry.first);
        setTickCountForTest(true, now + entry.later);
        InputRouter::pointer(PointerAction::Down, entry.second);
        InputRouter::pointer(PointerAction::Up, entry.second);
        auto logged = input();
        // Each case gives press, release, press, release, so the second press is at index 2.
        ASSERT_EQ(logged.size(), 4u);
        EXPECT_EQ(logged[2].message, entry.expected) << entry.second.x << "," << entry.second.y;
    }
    setTickCountForTest(true, now + 20000);
    // All three presses share one tick and one place. The second becomes the double click and uses
    // up the first, so the third finds no press to pair with and is a plain one.
    for (int press = 0; press < 3; ++press)
        InputRouter::pointer(PointerAction::Down, { 100, 300 });
    auto logged = input();
    ASSERT_EQ(logged.size(), 3u);
    EXPECT_EQ(logged[2].message, static_cast<UINT>(WM_LBUTTONDOWN)) << "a third press starts again";
    DestroyWindow(single);
}

TEST_F(WindowInput, KeysGoToTheFocusWindowAndTheKeyObserverSeesThem)
{
    RecordingKeys observer;
    WindowSystem::setKeyObserver(&observer);
    // While the child has the focus it gets the keys, although the call names the main window.
    // Once no window has the focus, the named window gets them.
    SetFocus(m_child);
    ASSERT_TRUE(InputRouter::key(m_main, VK_F1, true));
    ASSERT_TRUE(InputRouter::key(m_main, VK_F1, false));
    SetFocus(nullptr);
    ASSERT_TRUE(InputRouter::key(m_main, VK_F2, true));
    ASSERT_TRUE(InputRouter::character(m_main, L'\u00E9'));
    // U+1F600 less 0x10000 is 0xF600. Its upper ten bits, 0x3D, give 0xD83D and its lower ten,
    // 0x200, give 0xDE00, so this one call produces two WM_CHAR messages. The observer hears of
    // the three key events but not of the characters.
    ASSERT_TRUE(InputRouter::character(m_main, L'\U0001F600'));
    // The observer is a local object, so it is taken out before it goes out of scope.
    WindowSystem::setKeyObserver(nullptr);

    auto logged = input();
    ASSERT_EQ(logged.size(), 6u);
    EXPECT_EQ(logged[0].window, m_child);
    EXPECT_EQ(logged[0].message, static_cast<UINT>(WM_KEYDOWN));
    EXPECT_EQ(logged[1].message, static_cast<UINT>(WM_KEYUP));
    EXPECT_EQ(logged[2].window, m_main);
    EXPECT_EQ(logged[3].wParam, 0xE9u);
    EXPECT_EQ(logged[4].wParam, 0xD83Du) << "a character beyond 16 bits comes as two UTF-16 units";
    EXPECT_EQ(logged[5].wParam, 0xDE00u);
    std::vector<std::pair<HWND, UINT>> expected { { m_child, VK_F1 }, { m_child, VK_F1 }, { m_main, VK_F2 } };
    EXPECT_EQ(observer.keys, expected);
}

TEST_F(WindowInput, TheWindowListShowsWhereEachWindowIs)
{
    // Children are not in this list: the two entries are the main window and the disabled one.
    auto windows = WindowSystem::topLevelWindows();
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_EQ(windows[0].handle, m_main);
    EXPECT_EQ(windows[0].className, L"InputWindow");
    EXPECT_EQ(windows[0].screenRect.top, 52);
    EXPECT_EQ(windows[0].screenRect.bottom, 748);
    EXPECT_TRUE(windows[0].visible);
    auto children = WindowSystem::childrenOf(m_main);
    ASSERT_EQ(children.size(), 2u);
    // Child positions are given on the screen, not relative to the parent: top is 52 + 10 = 62.
    // The hidden child is listed as well, marked as not visible.
    EXPECT_EQ(children[0].screenRect.left, 10);
    EXPECT_EQ(children[0].screenRect.top, 62);
    EXPECT_FALSE(children[1].visible);
}

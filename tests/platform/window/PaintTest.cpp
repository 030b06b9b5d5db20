// The paint cycle: WM_PAINT comes when nothing else waits, for visible windows waiting to be painted, until they
// are validated.
#include "WindowTestSupport.h"
#include "platform/window.h"
#include "window/WindowSystem.h"

#include <algorithm>
#include <future>
#include <gtest/gtest.h>
#include <thread>

using namespace velmora::platform;
using velmora::test::MessageLog;
using velmora::test::numbers;
using velmora::test::TestWindowClass;

namespace {

// Each test starts with a visible window of 100 by 100 that still waits for its first paint. It is
// shown without activation, so no focus or activation messages mix with the paint messages.
class WindowPaint : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_window = m_class.create(0, nullptr, { 0, 0, 100, 100 });
        ShowWindow(m_window, SW_SHOWNA);
    }
    void TearDown() override { DestroyWindow(m_window); }

    // Takes the next message and dispatches it; none when nothing waits.
    std::optional<MSG> next()
    {
        MSG message;
        if (!PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) return std::nullopt;
        DispatchMessageW(&message);
        return message;
    }

    TestWindowClass m_class;
    HWND m_window = nullptr;
};

// The lock is needed because invalidations are reported on the thread that makes them, possibly
// while the owner is reporting a paint.
struct RecordingObserver : WindowObserver {
    std::mutex mutex;
    std::vector<std::pair<char, HWND>> events;
    void windowInvalidated(HWND window) override { add('i', window); }
    void windowPainted(HWND window) override { add('p', window); }
    void add(char kind, HWND window)
    {
        std::lock_guard<std::mutex> held(mutex);
        events.emplace_back(kind, window);
    }
};

} // namespace

TEST_F(WindowPaint, PaintComesAfterPostedMessagesAndDefaultProcessingValidates)
{
    // The window has been waiting for its paint since SetUp, yet this later message is taken
    // first, because WM_PAINT is handed out when nothing else is in the queue.
    PostMessageW(m_window, WM_APP, 0, 0);
    auto first = next();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->message, static_cast<UINT>(WM_APP));
    auto second = next();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->message, static_cast<UINT>(WM_PAINT));
    EXPECT_EQ(second->hwnd, m_window);
    EXPECT_FALSE(next()) << "the default procedure validated the window";
}

TEST_F(WindowPaint, HiddenWindowsWaitButAreNotPainted)
{
    // Uses up the paint that SetUp left due, so what follows comes from the invalidation below.
    while (next()) { }
    ShowWindow(m_window, SW_HIDE);
    InvalidateRect(m_window, nullptr, TRUE);
    EXPECT_FALSE(next());
    RECT waiting;
    // The invalid area is kept while the window is hidden, and showing the window again is enough
    // to get it painted.
    EXPECT_TRUE(GetUpdateRect(m_window, &waiting, FALSE));
    ShowWindow(m_window, SW_SHOWNA);
    auto painted = next();
    ASSERT_TRUE(painted);
    EXPECT_EQ(painted->message, static_cast<UINT>(WM_PAINT));
}

TEST_F(WindowPaint, BeginPaintTakesTheBoundsOfWhatWasInvalidated)
{
    // Drops the area left from showing the window, which would otherwise widen the bounds to all
    // of it.
    ValidateRect(m_window, nullptr);
    RECT first { 10, 10, 20, 20 };
    RECT second { 30, 5, 40, 15 };
    RECT outside { 200, 200, 300, 300 };
    InvalidateRect(m_window, &first, FALSE);
    InvalidateRect(m_window, &second, TRUE);
    InvalidateRect(m_window, &outside, TRUE);
    PAINTSTRUCT paint;
    // The bounds enclose both rectangles: left is the smaller of 10 and 30, top of 10 and 5, right
    // the larger of 20 and 40, bottom of 20 and 15. The third rectangle lies beyond the window and
    // adds nothing. One invalidation asking for an erase is enough to set fErase, although the
    // first did not.
    ASSERT_NE(BeginPaint(m_window, &paint), nullptr);
    EXPECT_EQ(paint.rcPaint.left, 10);
    EXPECT_EQ(paint.rcPaint.top, 5);
    EXPECT_EQ(paint.rcPaint.right, 40);
    EXPECT_EQ(paint.rcPaint.bottom, 20);
    EXPECT_TRUE(paint.fErase);
    EXPECT_TRUE(EndPaint(m_window, &paint));
    EXPECT_FALSE(GetUpdateRect(m_window, nullptr, FALSE));

    InvalidateRect(m_window, &outside, TRUE);
    EXPECT_FALSE(GetUpdateRect(m_window, nullptr, FALSE)) << "nothing of the window was touched";
    InvalidateRect(m_window, &first, FALSE);
    // This covers a quarter of the invalid square from 10 to 20, so the window stays due for
    // painting until the whole of it is validated.
    RECT part { 10, 10, 15, 15 };
    ValidateRect(m_window, &part);
    EXPECT_TRUE(GetUpdateRect(m_window, nullptr, FALSE)) << "a part is still to be painted";
    RECT all { 0, 0, 100, 100 };
    ValidateRect(m_window, &all);
    EXPECT_FALSE(next());
}

TEST_F(WindowPaint, UpdateWindowPaintsAtOnceAndOnlyWhenNeeded)
{
    MessageLog::instance().clear();
    // The paint reaches the window inside this call, without the test taking a message from the
    // queue. The second call finds a valid window and sends nothing.
    UpdateWindow(m_window);
    EXPECT_EQ(numbers(MessageLog::instance().only({ WM_PAINT })), std::vector<UINT> { WM_PAINT });
    UpdateWindow(m_window);
    EXPECT_EQ(MessageLog::instance().only({ WM_PAINT }).size(), 1u);
}

TEST_F(WindowPaint, InvalidatingFromAnotherThreadWakesTheOwnerAndTellsTheObserver)
{
    while (next()) { }
    RecordingObserver observer;
    WindowSystem::setObserver(&observer);
    std::thread other([this] { InvalidateRect(m_window, nullptr, FALSE); });
    MSG message;
    // The queue was emptied above, so this blocks until the other thread's invalidation wakes it.
    ASSERT_EQ(GetMessageW(&message, nullptr, 0, 0), TRUE);
    EXPECT_EQ(message.message, static_cast<UINT>(WM_PAINT));
    DispatchMessageW(&message);
    // After the join neither thread reports any more, so the observer can be removed and its list
    // read without the lock.
    other.join();
    WindowSystem::setObserver(nullptr);
    // Told on the invalidating thread, so the two may come in either order.
    std::sort(observer.events.begin(), observer.events.end());
    std::vector<std::pair<char, HWND>> expected { { 'i', m_window }, { 'p', m_window } };
    EXPECT_EQ(observer.events, expected);
}

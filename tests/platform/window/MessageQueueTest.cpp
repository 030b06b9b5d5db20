// One thread's queue: retrieval order and filters, the quit request, key translation, timers and status.
#include "WindowTestSupport.h"
#include "platform/kernel.h"
#include "platform/window.h"

#include <future>
#include <gtest/gtest.h>

using velmora::test::MessageLog;
using velmora::test::TestWindowClass;

namespace {

// As a window filter, this value selects the messages posted to the thread itself, which carry no
// window.
const HWND s_threadMessagesOnly = reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1));

} // namespace

TEST(WindowMessageQueue, GetMessageFailsForAWindowThatIsNotTheThreadsAndEndsOnQuit)
{
    TestWindowClass windowClass;
    HWND window = windowClass.create();
    MSG message;
    SetLastError(0);
    // The failure value is -1, which counts as true. A message loop therefore has to test for a
    // result above 0, or a bad handle would keep it running.
    EXPECT_EQ(GetMessageW(&message, reinterpret_cast<HWND>(0x4321), 0, 0), -1);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    std::async(std::launch::async, [window] {
        MSG other;
        EXPECT_EQ(GetMessageW(&other, window, 0, 0), -1) << "another thread's window";
    }).get();

    PostMessageW(window, WM_APP, 1, 0);
    // The quit request is posted between two messages but does not take a place in their order: it
    // is held back until the queue has no posted message left. Its exit code then arrives in
    // wParam, with FALSE as the result.
    PostQuitMessage(7);
    PostMessageW(window, WM_APP, 2, 0);
    EXPECT_EQ(GetMessageW(&message, nullptr, 0, 0), TRUE);
    EXPECT_EQ(message.wParam, 1u);
    EXPECT_EQ(GetMessageW(&message, nullptr, 0, 0), TRUE) << "posted messages come before the quit request";
    EXPECT_EQ(message.wParam, 2u);
    EXPECT_EQ(GetMessageW(&message, nullptr, 0, 0), FALSE);
    EXPECT_EQ(message.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(message.wParam, 7u);
    EXPECT_FALSE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) << "the quit request was taken";
    DestroyWindow(window);
}

TEST(WindowMessageQueue, PeekTakesTheFirstMessageTheFilterAllows)
{
    TestWindowClass windowClass;
    HWND first = windowClass.create();
    HWND second = windowClass.create();
    struct Case {
        HWND window;
        UINT low;
        UINT high;
        HWND expectedWindow;
        UINT expectedMessage; // 0: nothing
    };
    // Each case looks at the same four messages, posted in the order WM_APP to the thread, WM_APP
    // + 1 to the first window, WM_USER to the second, WM_APP + 2 to the first. A null window and a
    // range of 0 to 0 set no limit. The third case passes over two earlier messages to reach its
    // own, and the last finds nothing, because the second window's one message lies below the
    // range.
    const Case cases[] = {
        { nullptr, 0, 0, nullptr, WM_APP },
        { first, 0, 0, first, WM_APP + 1 },
        { second, 0, 0, second, WM_USER },
        { s_threadMessagesOnly, 0, 0, nullptr, WM_APP },
        { nullptr, WM_APP + 2, WM_APP + 2, first, WM_APP + 2 },
        { second, WM_APP, WM_APP + 5, nullptr, 0 },
    };
    for (const Case& entry : cases) {
        PostThreadMessageW(GetCurrentThreadId(), WM_APP, 0, 0);
        PostMessageW(first, WM_APP + 1, 0, 0);
        PostMessageW(second, WM_USER, 0, 0);
        PostMessageW(first, WM_APP + 2, 0, 0);
        MSG message {};
        // Looking without removing leaves the message in place, so the same filter with PM_REMOVE
        // has to find it again.
        BOOL found = PeekMessageW(&message, entry.window, entry.low, entry.high, PM_NOREMOVE);
        EXPECT_EQ(found != FALSE, entry.expectedMessage != 0);
        if (found) {
            EXPECT_EQ(message.message, entry.expectedMessage);
            EXPECT_EQ(message.hwnd, entry.expectedWindow);
            MSG removed {};
            ASSERT_TRUE(PeekMessageW(&removed, entry.window, entry.low, entry.high, PM_REMOVE));
            EXPECT_EQ(removed.message, message.message);
        }
        int left = 0;
        // Counts what is left and also empties the queue, so the next case starts from its own
        // four messages.
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
            ++left;
        EXPECT_EQ(left, found ? 3 : 4) << "exactly one message was removed";
    }
    DestroyWindow(first);
    DestroyWindow(second);
}

TEST(WindowMessageQueue, TranslateMessageTypesTheCharacterOfAKeyBeforeItsRelease)
{
    TestWindowClass windowClass;
    HWND window = windowClass.create();
    struct Case {
        UINT virtualKey;
        bool shift;
        WPARAM character; // 0: none
    };
    // The key code of a letter is its capital, so 'A' types 'a' unless shift is down. Enter,
    // backspace and escape type control characters, while function keys, arrows and delete type
    // none.
    const Case cases[] = {
        { VK_RETURN, false, 13 },
        { VK_BACK, false, 8 },
        { VK_ESCAPE, false, 27 },
        { 'A', false, 'a' },
        { 'A', true, 'A' },
        { '7', false, '7' },
        { VK_NUMPAD0 + 3, false, '3' },
        { VK_SPACE, false, ' ' },
        { VK_F1, false, 0 },
        { VK_LEFT, false, 0 },
        { VK_DELETE, false, 0 },
    };
    for (const Case& entry : cases) {
        // Shift is pressed and released through the queue around the key, so its state has to
        // follow the messages as they are taken out.
        if (entry.shift) PostMessageW(window, WM_KEYDOWN, VK_SHIFT, 1);
        PostMessageW(window, WM_KEYDOWN, entry.virtualKey, 1);
        PostMessageW(window, WM_KEYUP, entry.virtualKey, static_cast<LPARAM>(0xC0000001u));
        if (entry.shift) PostMessageW(window, WM_KEYUP, VK_SHIFT, static_cast<LPARAM>(0xC0000001u));
        MessageLog::instance().clear();
        velmora::test::pumpMessages();
        auto typed = MessageLog::instance().only({ WM_KEYUP, WM_CHAR });
        std::vector<UINT> order;
        for (const auto& logged : typed) {
            // The release of shift is passed over here, as it would add a second WM_KEYUP to the
            // order.
            if (logged.message == WM_CHAR || logged.wParam == entry.virtualKey) order.push_back(logged.message);
        }
        if (entry.character == 0) {
            EXPECT_EQ(order, std::vector<UINT> { WM_KEYUP }) << "key " << entry.virtualKey;
            continue;
        }
        // The release was already waiting when the press was translated, so the character must be
        // put ahead of messages posted earlier. Were it added at the end, it would come after the
        // release.
        ASSERT_EQ(order, (std::vector<UINT> { WM_CHAR, WM_KEYUP })) << "key " << entry.virtualKey;
        // The character is the first entry even with shift, whose own release comes last.
        EXPECT_EQ(typed[0].wParam, entry.character) << "key " << entry.virtualKey;
    }
    DestroyWindow(window);
}

namespace {

std::vector<UINT_PTR> s_timerCalls;

void CALLBACK timerProcedure(HWND window, UINT message, UINT_PTR id, DWORD time)
{
    s_timerCalls.push_back(id);
}

// Adds a value that cannot be mistaken for the id of a timer set here.
void CALLBACK otherProcedure(HWND window, UINT message, UINT_PTR id, DWORD time)
{
    s_timerCalls.push_back(0xBAD);
}

// Waits for the next WM_TIMER and leaves other messages in the queue. The loop body returns at
// once, so it runs at most once. A failure or a quit request gives a zeroed message, which then
// fails the caller's comparison.
MSG nextTimerMessage()
{
    MSG message;
    while (GetMessageW(&message, nullptr, WM_TIMER, WM_TIMER) > 0)
        return message;
    return MSG {};
}

} // namespace

TEST(WindowMessageQueue, TimersFireOnTheirThreadAndDispatchCallsOnlyTheirOwnProcedures)
{
    TestWindowClass windowClass;
    HWND window = windowClass.create();
    // Without a window the id passed in does not count: the timer is known by the id returned,
    // which both its message and KillTimer use.
    UINT_PTR threadTimer = SetTimer(nullptr, 0, 10, timerProcedure);
    ASSERT_NE(threadTimer, 0u);
    MSG fired = nextTimerMessage();
    EXPECT_EQ(fired.wParam, threadTimer);
    DispatchMessageW(&fired);
    EXPECT_EQ(s_timerCalls, std::vector<UINT_PTR> { threadTimer });
    EXPECT_TRUE(KillTimer(nullptr, threadTimer));
    EXPECT_FALSE(KillTimer(nullptr, threadTimer));

    // The copy carries the id of a timer that once existed but the address of a procedure never
    // given to SetTimer. Dispatching must not trust the address in lParam, so the list of calls
    // stays at one entry.
    MSG forged = fired;
    forged.lParam = reinterpret_cast<LPARAM>(otherProcedure);
    DispatchMessageW(&forged);
    EXPECT_EQ(s_timerCalls.size(), 1u) << "a procedure no timer names is not called";

    // With a window the given id is kept. Without a procedure the dispatched message goes to the
    // window itself, where the log sees it.
    ASSERT_EQ(SetTimer(window, 5, 10, nullptr), 5u);
    MessageLog::instance().clear();
    fired = nextTimerMessage();
    EXPECT_EQ(fired.hwnd, window);
    DispatchMessageW(&fired);
    auto logged = MessageLog::instance().only({ WM_TIMER });
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].wParam, 5u);
    DestroyWindow(window);
}

TEST(WindowMessageQueue, QueueStatusTellsWhatWaitsAndWhatIsNew)
{
    TestWindowClass windowClass;
    HWND window = windowClass.create();
    EXPECT_EQ(GetQueueStatus(QS_ALLINPUT), 0u);
    PostMessageW(window, WM_APP, 0, 0);
    // The high word tells what waits in the queue, the low word what has arrived since the last
    // query. Asking resets the low word, so the second query finds the same message waiting but no
    // longer new.
    DWORD status = GetQueueStatus(QS_ALLINPUT);
    EXPECT_TRUE(HIWORD(status) & QS_POSTMESSAGE);
    EXPECT_TRUE(LOWORD(status) & QS_POSTMESSAGE);
    status = GetQueueStatus(QS_ALLINPUT);
    EXPECT_TRUE(HIWORD(status) & QS_POSTMESSAGE) << "still waiting";
    EXPECT_EQ(LOWORD(status), 0u) << "no longer new";
    // Showing the window makes it due for painting, and the status reports that although nobody
    // posted a WM_PAINT.
    ShowWindow(window, SW_SHOWNA);
    EXPECT_TRUE(HIWORD(GetQueueStatus(QS_PAINT)) & QS_PAINT);
    DestroyWindow(window);
}

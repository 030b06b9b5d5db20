// Creating and destroying windows: the messages, their order, and what a destroyed window leaves behind.
#include "WindowTestSupport.h"
#include "platform/kernel.h"
#include "platform/window.h"

#include <future>
#include <gtest/gtest.h>
#include <thread>

using velmora::test::MessageLog;
using velmora::test::numbers;
using velmora::test::TestWindowClass;

namespace {

// Zero is also what a procedure returns to refuse WM_NCCREATE on desktop Windows, so a window of
// this procedure exists only if the platform does not take that zero as a refusal.
LRESULT CALLBACK answersZero(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

} // namespace

// The handler runs inside CreateWindowExW, so what it saw can be checked as soon as the call
// returns. The extended style, style, place, size and parameter must arrive in the create record
// just as they were passed.
TEST(WindowLifecycle, CreationHandsTheCreateRecordToTheProcedureAndPlacesTheWindow)
{
    TestWindowClass windowClass;
    CREATESTRUCTW seen {};
    // The copied record still holds only a pointer to the title, so the text itself is copied
    // while WM_CREATE is being handled.
    std::wstring seenName;
    TestWindowClass::setHandler([&](HWND, UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
        if (message == WM_CREATE) {
            seen = *reinterpret_cast<CREATESTRUCTW*>(lParam);
            seenName = seen.lpszName;
        }
        return std::nullopt;
    });
    int parameter = 0;
    // The log is one object for the whole process and would otherwise still hold what earlier
    // windows received.
    MessageLog::instance().clear();
    HWND window = CreateWindowExW(
        4, windowClass.name(), L"Main", 0x02010000, 0, 52, 480, 696, nullptr, nullptr, nullptr, &parameter);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(seen.lpCreateParams, &parameter);
    EXPECT_EQ(seenName, L"Main");
    EXPECT_EQ(seen.x, 0);
    EXPECT_EQ(seen.y, 52);
    EXPECT_EQ(seen.cx, 480);
    EXPECT_EQ(seen.cy, 696);
    EXPECT_EQ(static_cast<DWORD>(seen.style), 0x02010000u);
    EXPECT_EQ(seen.dwExStyle, 4u);
    // The filter keeps the order of arrival, so this comparison checks the sequence as well as the
    // presence of the three messages, and that none of them comes twice.
    EXPECT_EQ(numbers(MessageLog::instance().only({ WM_CREATE, WM_SIZE, WM_MOVE })),
        (std::vector<UINT> { WM_CREATE, WM_SIZE, WM_MOVE }));
    EXPECT_EQ(MessageLog::instance().only({ WM_SIZE })[0].lParam, MAKELPARAM(480, 696));

    RECT rect;
    ASSERT_TRUE(GetWindowRect(window, &rect));
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.top, 52);
    EXPECT_EQ(rect.right, 480);
    // The window's rectangle is in screen coordinates, so the bottom is 52 + 696 = 748, while the
    // client rectangle below starts at 0 and ends at 696.
    EXPECT_EQ(rect.bottom, 748);
    ASSERT_TRUE(GetClientRect(window, &rect));
    EXPECT_EQ(rect.right, 480);
    EXPECT_EQ(rect.bottom, 696);
    EXPECT_FALSE(IsWindowVisible(window)) << "shown only by ShowWindow";
    DestroyWindow(window);
}

TEST(WindowLifecycle, AProcedureThatAnswersZeroToEverythingStillGetsItsWindow)
{
    WNDCLASSW launcher {};
    launcher.lpfnWndProc = answersZero;
    launcher.lpszClassName = L"SilentWindow";
    ASSERT_NE(RegisterClassW(&launcher), 0);
    HWND window = CreateWindowExW(0, L"SilentWindow", nullptr, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(IsWindow(window));
    EXPECT_TRUE(DestroyWindow(window));
    EXPECT_FALSE(IsWindow(window));
    EXPECT_TRUE(UnregisterClassW(L"SilentWindow", nullptr));
}

// A refused creation must leave nothing to find, yet the procedure still gets one WM_DESTROY so
// that it can release what it had set up.
TEST(WindowLifecycle, MinusOneFromCreateFailsTheCreation)
{
    TestWindowClass windowClass;
    TestWindowClass::setHandler([](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message == WM_CREATE) return -1;
        return std::nullopt;
    });
    MessageLog::instance().clear();
    EXPECT_EQ(windowClass.create(), nullptr);
    EXPECT_EQ(FindWindowW(windowClass.name(), nullptr), nullptr);
    auto destroyed = MessageLog::instance().only({ WM_DESTROY });
    ASSERT_EQ(destroyed.size(), 1u);
    // The caller never got a handle, so the log is the one place to learn which window was meant.
    EXPECT_FALSE(IsWindow(destroyed[0].window));
}

TEST(WindowLifecycle, DestroyDeliversDestroyAtOnceParentFirstWhileTheChildrenStillExist)
{
    TestWindowClass windowClass;
    HWND parent = windowClass.create();
    HWND first = windowClass.create(WS_CHILD, parent);
    HWND grandchild = windowClass.create(WS_CHILD, first);
    HWND second = windowClass.create(WS_CHILD, parent);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(GetParent(first), parent);
    EXPECT_EQ(GetParent(grandchild), first);
    // This is the expected order of destruction: a parent before its children, and the whole
    // branch of the first child before the second child. The grandchild therefore stands between
    // the two siblings.
    std::vector<HWND> family { parent, first, grandchild, second };
    std::vector<bool> familyDuringParentDestroy;
    // The handler probes the family from inside the parent's WM_DESTROY, since after DestroyWindow
    // returns it is too late to see whether the children were still there. Capturing locals by
    // reference works because the messages arrive during that call.
    TestWindowClass::setHandler([&](HWND window, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message == WM_DESTROY && window == parent) {
            for (HWND member : family)
                familyDuringParentDestroy.push_back(IsWindow(member) != FALSE);
        }
        return std::nullopt;
    });
    MessageLog::instance().clear();

    ASSERT_TRUE(DestroyWindow(parent));

    std::vector<HWND> order;
    for (const auto& entry : MessageLog::instance().only({ WM_DESTROY }))
        order.push_back(entry.window);
    EXPECT_EQ(order, family);
    EXPECT_EQ(familyDuringParentDestroy, (std::vector<bool> { true, true, true, true }));
    for (HWND member : family)
        EXPECT_FALSE(IsWindow(member));
}

// The window gets one posted message and one timer before it is destroyed, and neither may come
// out of the queue afterwards.
TEST(WindowLifecycle, ADestroyedWindowLeavesNoMessagesOrTimersBehind)
{
    TestWindowClass windowClass;
    HWND window = windowClass.create();
    ASSERT_TRUE(PostMessageW(window, WM_APP, 0, 0));
    ASSERT_NE(SetTimer(window, 1, 10, nullptr), 0u);
    // A timer without a window belongs to the thread and so survives the destruction. At 60 ms
    // against 10 ms it also ends the blocking GetMessageW below, which would otherwise have
    // nothing to wait for.
    UINT_PTR sentinel = SetTimer(nullptr, 0, 60, nullptr);

    // Waiting with get() keeps the refused attempt strictly before the owner's own DestroyWindow;
    // the window must still exist for the error to be about access and not about an invalid
    // handle.
    std::async(std::launch::async, [window] {
        SetLastError(0);
        EXPECT_FALSE(DestroyWindow(window)) << "only the owner thread destroys";
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    }).get();
    ASSERT_TRUE(DestroyWindow(window));

    // The window's timer was due long before the sentinel; had it survived, it would come first.
    MSG message;
    ASSERT_EQ(GetMessageW(&message, nullptr, 0, 0), TRUE);
    EXPECT_EQ(message.hwnd, nullptr);
    EXPECT_EQ(message.message, static_cast<UINT>(WM_TIMER));
    EXPECT_EQ(message.wParam, sentinel);
    KillTimer(nullptr, sentinel);
    // With the sentinel killed, an empty queue shows that the posted WM_APP was dropped too and
    // not merely delayed.
    EXPECT_FALSE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
    SetLastError(0);
    EXPECT_FALSE(PostMessageW(window, WM_APP, 0, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

TEST(WindowLifecycle, AChildMustLiveOnItsParentsThread)
{
    TestWindowClass windowClass;
    HWND parent = windowClass.create();
    // std::launch::async forces a separate thread; a deferred task would run on the parent's own
    // thread inside get(), where creating the child is allowed.
    std::async(std::launch::async, [&] {
        SetLastError(0);
        EXPECT_EQ(windowClass.create(WS_CHILD, parent), nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
        // The error is not cleared again here, but the expected code differs from the one before,
        // so a stale value would still be noticed.
        EXPECT_EQ(windowClass.create(WS_CHILD, nullptr), nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TLW_WITH_WSCHILD));
    }).get();
    DestroyWindow(parent);
}

TEST(WindowLifecycle, WindowDataKeepsPointersWholeAndRefusesWhatDoesNotFit)
{
    // The last argument asks for 8 extra bytes per window, which sets the limit for the offsets
    // used further down.
    TestWindowClass windowClass(L"DataWindow", 0, 8);
    HWND window = windowClass.create();
    ASSERT_NE(window, nullptr);
    int object = 0;
    auto pointer = reinterpret_cast<LONG_PTR>(&object);

    // The setter returns the previous value, which is 0 for a fresh window. Zero can also mean
    // failure, so only the last error tells the two apart.
    EXPECT_EQ(SetWindowLongPtrW(window, GWLP_USERDATA, pointer), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(GetWindowLongPtrW(window, GWLP_USERDATA), pointer);
    SetLastError(0);
    EXPECT_EQ(GetWindowLongW(window, GWL_USERDATA), 0) << "a pointer does not fit a LONG";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_INDEX));

    // A LONG takes 4 bytes, so offset 4 covers bytes 4 to 7 and just fits. Offset 6 below would
    // need bytes 6 to 9 and is refused even though it starts inside the extra bytes.
    EXPECT_EQ(SetWindowLongW(window, 4, 77), 0);
    EXPECT_EQ(GetWindowLongW(window, 4), 77);
    SetLastError(0);
    EXPECT_EQ(GetWindowLongW(window, 6), 0) << "past the 8 extra bytes";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_INDEX));

    // Showing the window must also be visible in its stored style, which was created without
    // WS_VISIBLE.
    ShowWindow(window, SW_SHOWNA);
    EXPECT_TRUE(GetWindowLongW(window, GWL_STYLE) & WS_VISIBLE);
    DestroyWindow(window);
}

TEST(WindowLifecycle, AReplacedProcedureGetsTheMessagesAndCanPassThemOn)
{
    // Both are static because a lambda can only turn into a plain WNDPROC when it captures
    // nothing; it can still reach static variables.
    static WNDPROC s_previous = nullptr;
    static std::vector<UINT> s_seen;
    TestWindowClass windowClass;
    HWND window = windowClass.create();
    WNDPROC replacement = [](HWND target, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        s_seen.push_back(message);
        return CallWindowProcW(s_previous, target, message, wParam, lParam);
    };
    // The old procedure is known only once this call returns, so the replacement must not receive
    // a message before then, or it would pass it on through a null pointer.
    s_previous
        = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(replacement)));
    EXPECT_EQ(s_previous, &TestWindowClass::procedure);
    MessageLog::instance().clear();
    SendMessageW(window, WM_APP, 0, 0);
    EXPECT_EQ(s_seen, std::vector<UINT> { WM_APP });
    // One entry in each record shows that the message went to the replacement first and reached
    // the old procedure once, through CallWindowProcW.
    EXPECT_EQ(numbers(MessageLog::instance().all()), std::vector<UINT> { WM_APP });
    DestroyWindow(window);
}

TEST(WindowLifecycle, TextIsSetThroughTheProcedureAndFoundBySearch)
{
    TestWindowClass windowClass(L"TitledWindow");
    HWND window = windowClass.create(0, nullptr, { 0, 0, 10, 10 }, L"First");
    ASSERT_TRUE(SetWindowTextW(window, L"Second title"));
    // Nothing cleared the log after the creation, so the single entry also shows that giving a
    // title to CreateWindowExW sends no WM_SETTEXT.
    EXPECT_EQ(MessageLog::instance().only({ WM_SETTEXT }).size(), 1u);
    wchar_t text[32];
    // The result counts characters without the terminator: 6 for "Second", 1 for the blank and 5
    // for "title".
    EXPECT_EQ(GetWindowTextW(window, text, 32), 12);
    EXPECT_STREQ(text, L"Second title");
    EXPECT_EQ(GetWindowTextLengthW(window), 12);
    // Class name and title are both matched without regard to case; a null for either one, as
    // below, matches whatever the window has.
    EXPECT_EQ(FindWindowW(L"titledwindow", L"second TITLE"), window);
    EXPECT_EQ(FindWindowW(L"TitledWindow", L"First"), nullptr);
    EXPECT_EQ(FindWindowW(nullptr, L"Second title"), window);
    DestroyWindow(window);
    EXPECT_EQ(FindWindowW(L"TitledWindow", nullptr), nullptr);
}

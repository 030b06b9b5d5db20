// Focus and capture of a thread, and the foreground window of the device.
#include "WindowTestSupport.h"
#include "platform/kernel.h"
#include "platform/window.h"
#include "support/TempDevice.h"

#include <condition_variable>
#include <future>
#include <gtest/gtest.h>
#include <thread>

using velmora::test::LoggedMessage;
using velmora::test::MessageLog;
using velmora::test::TempDevice;
using velmora::test::TestWindowClass;

namespace {

// One message a test expects. The handles inside wParam and lParam are compared too, so an entry
// also pins down which other window the message names.
struct Expected {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Narrows the log to the wanted kinds, then compares it with the expected entries in order, so
// kinds left out of wanted may occur unnoticed. The size is asserted first because the loop
// indexes both lists. A failed assertion leaves this helper, not the test that called it.
void expectLog(const std::vector<UINT>& wanted, const std::vector<Expected>& expected)
{
    auto logged = MessageLog::instance().only(wanted);
    ASSERT_EQ(logged.size(), expected.size());
    for (size_t index = 0; index < expected.size(); ++index) {
        EXPECT_EQ(logged[index].window, expected[index].window) << "entry " << index;
        EXPECT_EQ(logged[index].message, expected[index].message) << "entry " << index;
        EXPECT_EQ(logged[index].wParam, expected[index].wParam) << "entry " << index;
        EXPECT_EQ(logged[index].lParam, expected[index].lParam) << "entry " << index;
    }
}

// The focus messages name the other window in wParam, while the capture and activation messages
// name it in lParam, hence the two helpers.
WPARAM asWParam(HWND window)
{
    return reinterpret_cast<WPARAM>(window);
}

LPARAM asLParam(HWND window)
{
    return reinterpret_cast<LPARAM>(window);
}

} // namespace

TEST(WindowFocus, MovingTheFocusTellsBothWindowsOfEachOther)
{
    TestWindowClass windowClass;
    HWND first = windowClass.create();
    HWND second = windowClass.create();
    MessageLog::instance().clear();

    EXPECT_EQ(SetFocus(first), nullptr);
    EXPECT_EQ(SetFocus(second), first);
    EXPECT_EQ(SetFocus(second), second) << "no change, no messages";
    EXPECT_EQ(GetFocus(), second);
    EXPECT_EQ(SetFocus(nullptr), second);
    EXPECT_EQ(GetFocus(), nullptr);
    // The window losing the focus is told before the one gaining it, and each gets the handle of
    // the other. A 0 means that there is no other window, as in the first and the last entry. The
    // repeated SetFocus(second) adds nothing, so five calls that could change something leave four
    // entries.
    expectLog({ WM_SETFOCUS, WM_KILLFOCUS },
        { { first, WM_SETFOCUS, 0, 0 }, { first, WM_KILLFOCUS, asWParam(second), 0 },
            { second, WM_SETFOCUS, asWParam(first), 0 }, { second, WM_KILLFOCUS, 0, 0 } });

    SetFocus(first);
    MessageLog::instance().clear();
    // Destroying the window that has the focus takes the focus from it first, so WM_KILLFOCUS
    // arrives while the window can still handle it, ahead of WM_DESTROY.
    DestroyWindow(first);
    expectLog({ WM_KILLFOCUS, WM_DESTROY }, { { first, WM_KILLFOCUS, 0, 0 }, { first, WM_DESTROY, 0, 0 } });
    EXPECT_EQ(GetFocus(), nullptr);
    DestroyWindow(second);
}

TEST(WindowFocus, OnlyTheOwnerThreadGivesItsWindowsTheFocus)
{
    TestWindowClass windowClass;
    HWND window = windowClass.create();
    // The window belongs to the test's thread, so the second thread may not focus it. SetFocus
    // returns null both on failure and when nothing had the focus before, so the last error is
    // cleared first to tell the two apart. Calling get() ends the thread before the window is
    // destroyed.
    std::async(std::launch::async, [window] {
        SetLastError(0);
        EXPECT_EQ(SetFocus(window), nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
        EXPECT_EQ(GetFocus(), nullptr);
    }).get();
    // A handle that names no window fails with a different error than a real window of another
    // thread.
    EXPECT_EQ(SetFocus(reinterpret_cast<HWND>(0x1234)), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    DestroyWindow(window);
}

TEST(WindowCapture, TheWindowLosingTheCaptureIsTold)
{
    TestWindowClass windowClass;
    HWND first = windowClass.create();
    HWND second = windowClass.create();
    MessageLog::instance().clear();

    EXPECT_EQ(SetCapture(first), nullptr);
    EXPECT_EQ(SetCapture(second), first);
    EXPECT_EQ(GetCapture(), second);
    EXPECT_TRUE(ReleaseCapture());
    EXPECT_TRUE(ReleaseCapture()) << "releasing nothing is no error";
    EXPECT_EQ(GetCapture(), nullptr);
    SetCapture(first);
    DestroyWindow(first);
    EXPECT_EQ(GetCapture(), nullptr);
    // Handing the capture over names the new holder in lParam, while a release and a destruction
    // give 0. The second ReleaseCapture leaves no entry. The last pair shows that a window
    // destroyed while it holds the capture loses it before WM_DESTROY.
    expectLog({ WM_CAPTURECHANGED, WM_DESTROY },
        { { first, WM_CAPTURECHANGED, 0, asLParam(second) }, { second, WM_CAPTURECHANGED, 0, 0 },
            { first, WM_CAPTURECHANGED, 0, 0 }, { first, WM_DESTROY, 0, 0 } });
    DestroyWindow(second);
}

TEST(WindowCapture, ReleasingInsideTheButtonHandlerIsToldBeforeItReturns)
{
    TestWindowClass windowClass;
    HWND window = windowClass.create();
    std::vector<UINT> order;
    // The handler runs on this thread inside SendMessageW, so it can write to the local list
    // without a lock.
    TestWindowClass::setHandler([&](HWND target, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message == WM_MOUSEMOVE && GetCapture() != target) SetCapture(target);
        if (message == WM_LBUTTONUP) {
            // This enters the handler again with WM_CAPTURECHANGED before it returns, so that
            // message is recorded ahead of the button release that caused it. Were the notice
            // queued instead, the order would be reversed.
            ReleaseCapture();
            order.push_back(WM_LBUTTONUP);
        }
        if (message == WM_CAPTURECHANGED) order.push_back(WM_CAPTURECHANGED);
        return std::nullopt;
    });
    SendMessageW(window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(5, 5));
    EXPECT_EQ(GetCapture(), window);
    SendMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    EXPECT_EQ(order, (std::vector<UINT> { WM_CAPTURECHANGED, WM_LBUTTONUP }));
    DestroyWindow(window);
}

TEST(WindowForeground, ShowingATopLevelWindowActivatesItAndGivesItTheFocus)
{
    TempDevice device;
    TestWindowClass windowClass;
    HWND first = windowClass.create();
    HWND second = windowClass.create();
    EXPECT_EQ(GetForegroundWindow(), nullptr);
    MessageLog::instance().clear();

    // SW_SHOW activates the window and gives it the focus, while SW_SHOWNA below only makes the
    // other one visible, so the second window logs WM_SHOWWINDOW and nothing else.
    ShowWindow(first, SW_SHOW);
    EXPECT_EQ(GetForegroundWindow(), first);
    EXPECT_EQ(GetFocus(), first);
    ShowWindow(second, SW_SHOWNA);
    EXPECT_EQ(GetForegroundWindow(), first) << "shown without activation";
    expectLog({ WM_SHOWWINDOW, WM_ACTIVATE, WM_SETFOCUS, WM_KILLFOCUS },
        { { first, WM_SHOWWINDOW, TRUE, 0 }, { first, WM_ACTIVATE, WA_ACTIVE, 0 }, { first, WM_SETFOCUS, 0, 0 },
            { second, WM_SHOWWINDOW, TRUE, 0 } });

    MessageLog::instance().clear();
    EXPECT_TRUE(SetForegroundWindow(second));
    EXPECT_EQ(GetForegroundWindow(), second);
    EXPECT_EQ(GetFocus(), second);
    // The old window is finished with first: it is deactivated and loses the focus before the new
    // one is activated and gets it. WM_KILLFOCUS names the new window, but the WM_SETFOCUS that
    // follows carries 0 and not the old one.
    expectLog({ WM_ACTIVATE, WM_SETFOCUS, WM_KILLFOCUS },
        { { first, WM_ACTIVATE, WA_INACTIVE, asLParam(second) }, { first, WM_KILLFOCUS, asWParam(second), 0 },
            { second, WM_ACTIVATE, WA_ACTIVE, asLParam(first) }, { second, WM_SETFOCUS, 0, 0 } });

    // The first window is still visible, yet hiding the second does not pass the foreground on to
    // it. It has to be asked for again.
    ShowWindow(second, SW_HIDE);
    EXPECT_EQ(GetForegroundWindow(), nullptr) << "a hidden window is not in the foreground";
    EXPECT_EQ(GetFocus(), nullptr);
    EXPECT_TRUE(SetForegroundWindow(first));
    DestroyWindow(first);
    EXPECT_EQ(GetForegroundWindow(), nullptr);
    DestroyWindow(second);
}

TEST(WindowForeground, AWindowOfAnotherThreadIsActivatedOnItsOwnThread)
{
    TestWindowClass windowClass;
    std::promise<std::pair<HWND, DWORD>> created;
    // The window is created on this thread and so belongs to it. The promise hands over the handle
    // and the thread id once both exist, and the loop then keeps the thread able to receive
    // messages until a quit request ends it.
    std::thread owner([&] {
        HWND window = windowClass.create();
        created.set_value({ window, GetCurrentThreadId() });
        MSG message;
        while (GetMessageW(&message, nullptr, 0, 0) > 0)
            DispatchMessageW(&message);
        DestroyWindow(window);
    });
    auto [window, ownerThread] = created.get_future().get();
    MessageLog::instance().clear();
    // PostQuitMessage acts on the thread that calls it. Since WM_SETFOCUS is handled on the
    // owner's thread, this ends the owner's loop and lets the join below return.
    TestWindowClass::setHandler([&](HWND target, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message == WM_SETFOCUS) PostQuitMessage(0);
        return std::nullopt;
    });

    ASSERT_TRUE(SetForegroundWindow(window));
    // After the join the log is complete, including what the destruction of the window added, and
    // no other thread writes to it.
    owner.join();

    auto activation = MessageLog::instance().only({WM_ACTIVATE, WM_SETFOCUS});
    ASSERT_GE(activation.size(), 2u) << "its destruction deactivates it afterwards";
    EXPECT_EQ(activation[0].message, static_cast<UINT>(WM_ACTIVATE));
    EXPECT_EQ(activation[0].wParam, static_cast<WPARAM>(WA_ACTIVE));
    EXPECT_EQ(activation[1].message, static_cast<UINT>(WM_SETFOCUS));
    for (const LoggedMessage& entry : activation) EXPECT_EQ(entry.threadId, ownerThread);
}

/*
 * Checks the hidden window that turns window messages into calls on registered listeners. The
 * fixture creates the shared instance before each test and destroys it afterwards. Listeners are
 * held by message number in order of registration, and the tests look at who is called, in what
 * order, and what happens when the lists change during a call. Most messages are sent, so the
 * listeners have run by the time send returns; the last test posts one from another thread.
 */
#include "music/playback/ZanEventWindow.h"

#include "support/TempDevice.h"

#include <functional>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

// Two different numbers, to show that a listener of one doesn't hear the other.
constexpr UINT kGraphEvent = 0x8002;
constexpr UINT kStorageEvent = 0x8101;

struct Heard {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    // The thread that ran the listener, which may differ from the one that posted the message.
    DWORD threadId;
};

// Records what it hears; optionally runs a step of the test from inside the call.
class RecordingListener : public IZanEventWindowListener {
public:
    // Records before running the step, so the step already finds this call counted. The step runs
    // while the window is still walking its list, which lets a test change the list at that
    // moment.
    void onWindowMessage(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        m_heard.push_back({ message, wParam, lParam, GetCurrentThreadId() });
        if (m_onCall) m_onCall();
    }
    const std::vector<Heard>& heard() const { return m_heard; }
    void setOnCall(std::function<void()> onCall) { m_onCall = std::move(onCall); }

private:
    std::vector<Heard> m_heard;
    std::function<void()> m_onCall;
};

class ZanEventWindowTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(m_events->create(), S_OK); }
    void TearDown() override { ZanEventWindow::destroyInstance(); }

    LRESULT send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0)
    {
        return SendMessageW(m_events->getWindow(), message, wParam, lParam);
    }

    // Declared before the window pointer, so the device exists when the instance is first asked
    // for.
    velmora::test::TempDevice m_device;
    ZanEventWindow* m_events = ZanEventWindow::getInstance();
};

TEST_F(ZanEventWindowTest, IsAHiddenDisabledWindowOfItsOwnClass)
{
    // The handle is kept because it is needed after the instance has been destroyed.
    HWND window = m_events->getWindow();
    ASSERT_NE(window, nullptr);
    wchar_t className[64] = {};
    GetClassNameW(window, className, 64);
    EXPECT_STREQ(className, L"DirectShowEventWindow");
    EXPECT_FALSE(IsWindowVisible(window));
    EXPECT_NE(static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE)) & WS_DISABLED, 0u);

    // TearDown calls this a second time, so it must also cope with there being no instance. The
    // test doesn't use m_events after this.
    ZanEventWindow::destroyInstance();
    EXPECT_FALSE(IsWindow(window));
    // The class went with the window: it can be registered afresh.
    WNDCLASSW windowClass {};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"DirectShowEventWindow";
    // Registering fails with 0 while the same module still has a class of that name, so a non-zero
    // answer shows that the class was removed. It is unregistered again so that the next test's
    // window can register its own.
    EXPECT_NE(RegisterClassW(&windowClass), 0);
    UnregisterClassW(L"DirectShowEventWindow", GetModuleHandleW(nullptr));
}

TEST_F(ZanEventWindowTest, EachMessageNumberReachesOnlyItsOwnListenersInOrderOfRegistration)
{
    RecordingListener first;
    RecordingListener second;
    RecordingListener storage;
    EXPECT_EQ(m_events->addListener(kGraphEvent, &first), S_OK);
    EXPECT_EQ(m_events->addListener(kGraphEvent, &second), S_OK);
    // Adding the same listener again, or null, answers S_OK but changes nothing: the calls below
    // are first and second, once each.
    EXPECT_EQ(m_events->addListener(kGraphEvent, &first), S_OK);
    EXPECT_EQ(m_events->addListener(kGraphEvent, nullptr), S_OK);
    EXPECT_EQ(m_events->addListener(kStorageEvent, &storage), S_OK);
    std::vector<const RecordingListener*> order;
    first.setOnCall([&] { order.push_back(&first); });
    second.setOnCall([&] { order.push_back(&second); });

    EXPECT_EQ(send(kGraphEvent, 5, 6), 0);

    EXPECT_EQ(order, (std::vector<const RecordingListener*> { &first, &second })) << "once each, as registered";
    ASSERT_EQ(first.heard().size(), 1u);
    EXPECT_EQ(first.heard()[0].message, kGraphEvent);
    EXPECT_EQ(first.heard()[0].wParam, 5u);
    EXPECT_EQ(first.heard()[0].lParam, 6);
    EXPECT_TRUE(storage.heard().empty());
}

TEST_F(ZanEventWindowTest, AMessageWithoutListenersGetsTheDefaultProcessing)
{
    // The default procedure sets the title and answers TRUE; a listened-to message answers 0 and goes no further.
    EXPECT_EQ(send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"default")), TRUE);
    wchar_t title[16] = {};
    GetWindowTextW(m_events->getWindow(), title, 16);
    EXPECT_STREQ(title, L"default");

    // With a listener present the default procedure no longer runs, so the title stays as the
    // first message left it.
    RecordingListener listener;
    m_events->addListener(WM_SETTEXT, &listener);
    EXPECT_EQ(send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"listened")), 0);
    GetWindowTextW(m_events->getWindow(), title, 16);
    EXPECT_STREQ(title, L"default");
    EXPECT_EQ(listener.heard().size(), 1u);
}

// The first addListener for a number makes its list, and removing the last listener doesn't take
// the list away. So the second removal succeeds with nothing to remove, while the storage number,
// which never had a list, gives E_INVALIDARG.
TEST_F(ZanEventWindowTest, RemovingNeedsAListOfThatNumberWhichThenStaysEvenWhenEmpty)
{
    RecordingListener listener;
    EXPECT_EQ(m_events->removeListener(kGraphEvent, &listener), E_INVALIDARG);

    m_events->addListener(kGraphEvent, &listener);
    EXPECT_EQ(m_events->removeListener(kGraphEvent, &listener), S_OK);
    EXPECT_EQ(m_events->removeListener(kGraphEvent, &listener), S_OK);
    EXPECT_EQ(m_events->removeListener(kStorageEvent, &listener), E_INVALIDARG);

    send(kGraphEvent);
    EXPECT_TRUE(listener.heard().empty());
}

// The list starts as leaving, staying, removedByOther. During its call leaving takes out itself
// and removedByOther and adds added; adding staying again has no effect. The first message
// therefore reaches leaving and staying, and the list is then staying, added, which is what the
// second message reaches.
TEST_F(ZanEventWindowTest, ListenersMayChangeTheListWhileTheyAreCalled)
{
    RecordingListener leaving;
    RecordingListener removedByOther;
    RecordingListener staying;
    RecordingListener added;
    m_events->addListener(kGraphEvent, &leaving);
    m_events->addListener(kGraphEvent, &staying);
    m_events->addListener(kGraphEvent, &removedByOther);
    leaving.setOnCall([&] {
        m_events->removeListener(kGraphEvent, &leaving);
        m_events->removeListener(kGraphEvent, &removedByOther);
        m_events->addListener(kGraphEvent, &added);
        m_events->addListener(kGraphEvent, &staying);
    });

    send(kGraphEvent, 1);
    EXPECT_EQ(leaving.heard().size(), 1u);
    EXPECT_EQ(staying.heard().size(), 1u) << "the walk goes on past a listener that removed itself";
    EXPECT_TRUE(removedByOther.heard().empty()) << "a listener removed during the walk is not called";
    EXPECT_TRUE(added.heard().empty()) << "a listener added during the walk hears the next message";

    // The step belongs to leaving, which is no longer called, so this message changes nothing in
    // the list.
    send(kGraphEvent, 2);
    EXPECT_EQ(leaving.heard().size(), 1u);
    EXPECT_EQ(staying.heard().size(), 2u) << "registered once, although added again";
    ASSERT_EQ(added.heard().size(), 1u);
    EXPECT_EQ(added.heard()[0].wParam, 2u);
    EXPECT_TRUE(removedByOther.heard().empty());
}

TEST_F(ZanEventWindowTest, PostedMessagesReachTheListenersOnTheWindowsThread)
{
    RecordingListener listener;
    m_events->addListener(kGraphEvent, &listener);
    HWND window = m_events->getWindow();
    std::thread poster([window] { PostMessageW(window, kGraphEvent, 7, 8); });
    // The pump below stops at an empty queue, so the message must have been posted before it
    // starts.
    poster.join();

    MSG message {};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&message);

    ASSERT_EQ(listener.heard().size(), 1u);
    EXPECT_EQ(listener.heard()[0].wParam, 7u);
    // SetUp created the window on the test's thread, so the listener runs there and not on the
    // poster's.
    EXPECT_EQ(listener.heard()[0].threadId, GetCurrentThreadId());
}

} // namespace

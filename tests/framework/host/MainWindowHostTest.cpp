// The main window host with a real main window on the test's thread and a real UI thread. The host and the UI
// system are singletons of the process, so every case needs a process of its own, as ctest runs them.
#include "framework/host/MainWindowHost.h"

#include "HostTestSupport.h"
#include "framework/base/InstallFolder.h"
#include "framework/host/HostMessages.h"
#include "framework/host/KeyMarker.h"
#include "framework/host/SoftKeyBar.h"
#include "framework/host/UISystem.h"

#include <gtest/gtest.h>
#include <mutex>
#include <platform/com.h>
#include <platform/menubar.h>
#include <string>
#include <vector>

using velmora::test::kProgramFolder;
using velmora::test::ProgramDevice;
using velmora::test::pumpUntil;
using velmora::test::pumpWaiting;

namespace {

constexpr wchar_t kMainClass[] = L"RvAutomotivePanelWindowStandalone";
constexpr wchar_t kSecondClass[] = L"KIVOPANELSTANDALONE";

// Records what the host asks of the application, from either thread.
class RecordingApplication : public IZanApplication, public ISoftKeyBarListener {
public:
    void init() override
    {
        record("init");
        m_uiThread = GetCurrentThreadId();
        // Runs after the entry is recorded, so a test that has seen "init" cannot assume that this
        // hook has finished.
        if (onInit) onInit();
    }
    void shutdown() override { record("shutdown"); }
    void destroy() override { record("destroy"); }
    void setActive(bool active) override { record(active ? "active" : "inactive"); }
    void flashOverlay(DWORD, DWORD, DWORD) override { record("flash"); }
    void onSoftKey(int key) override
    {
        // The suffix proves the thread: it appears only when the key arrives on the thread that
        // ran init().
        record("softkey " + std::to_string(key) + (GetCurrentThreadId() == m_uiThread ? " on UI thread" : ""));
        if (onKey) onKey();
    }

    std::vector<std::string> calls()
    {
        std::lock_guard guard(m_lock);
        return m_calls;
    }
    bool called(const std::string& call)
    {
        // Works on a copy from calls(); holding m_lock around that call would lock a non-recursive
        // mutex twice.
        std::vector<std::string> all = calls();
        return std::find(all.begin(), all.end(), call) != all.end();
    }

    std::function<void()> onInit;
    std::function<void()> onKey;

private:
    void record(std::string call)
    {
        std::lock_guard guard(m_lock);
        m_calls.push_back(std::move(call));
    }

    std::mutex m_lock;
    std::vector<std::string> m_calls;
    DWORD m_uiThread = 0;
};

// Input as the input manager would queue it. Called on the main thread; dispatch on the UI thread.
class RecordingInput : public IInputManager {
public:
    void onKeyDown(UINT key, int repeat) override
    {
        record("down " + std::to_string(key) + "/" + std::to_string(repeat));
    }
    void onKeyUp(UINT key) override
    {
        MSG marker;
        // Only peeks at the calling thread's queue, so the marker stays there and is still
        // dispatched later. The suffix shows that the marker was queued before the key was passed
        // on.
        bool markerWaiting = PeekMessageW(&marker, nullptr, WM_KEYUP, WM_KEYUP, PM_NOREMOVE)
            && marker.wParam == kKeyMarkerVirtualKey && marker.lParam == kKeyMarkerValue;
        record("up " + std::to_string(key) + (markerWaiting ? " after marker" : ""));
    }
    void onChar(WORD character) override { record("char " + std::to_string(character)); }
    void onPointerDown(POINT point) override { record("press " + text(point)); }
    void onPointerMove(POINT point) override { record("move " + text(point)); }
    void onPointerUp(POINT point) override { record("release " + text(point)); }
    void onDoubleTap(POINT point) override { record("double " + text(point)); }
    void dispatch() override { ++dispatches; }

    // Needs no lock, because the events come in on the main thread, which also reads them;
    // dispatches is atomic since the UI thread counts it.
    std::vector<std::string> events;
    std::atomic<int> dispatches { 0 };

private:
    static std::string text(POINT point) { return std::to_string(point.x) + "," + std::to_string(point.y); }
    void record(std::string event) { events.push_back(std::move(event)); }
};

// Gives each case registered window classes, a main window and a recording application, but no UI
// thread: that starts only with the start message, so a case can look at the host before, during
// and after the UI thread's life.
class Host : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(host().registerClasses(nullptr, kMainClass, kSecondClass), S_OK);
        PanelInfo panel {};
        // The install folder is derived from this path when the window is created.
        setPanelInfoPath(panel, kProgramFolder + L"Velmora.dll");
        m_window = host().createWindow(nullptr, &panel, kMainClass);
        ASSERT_NE(m_window, nullptr);
        // As the program does it: the application is set once the window exists.
        host().setApplication(&m_application);
    }
    void TearDown() override
    {
        host().stop();
        // The host outlives this fixture as a singleton and must not keep a pointer to its member.
        host().setApplication(nullptr);
    }

    static MainWindowHost& host() { return *MainWindowHost::instance(); }

    // Posts the start message and waits until the application was initialised on the UI thread.
    void startUiThread()
    {
        // Only posted: the message is handled once pumpUntil dispatches it. A failed assertion
        // leaves just this helper, not the calling test.
        PostMessageW(m_window, kMessageStart, 0, 0);
        ASSERT_TRUE(pumpUntil([this] { return m_application.called("init"); }));
    }

    // WM_CLOSE through the queue, as the plug-in sends it: its handling waits for the UI thread to finish.
    void closeAndWait()
    {
        PostMessageW(m_window, WM_CLOSE, 0, 0);
        ASSERT_TRUE(pumpUntil([this] { return m_application.called("destroy"); }));
        pumpWaiting();
    }

    ProgramDevice m_device;
    RecordingApplication m_application;
    HWND m_window = nullptr;
};

TEST_F(Host, WindowLiesBetweenTheStripsWithItsSoftKeys)
{
    EXPECT_EQ(InstallFolder::instance()->getFolder(), kProgramFolder);
    RECT rect {};
    ASSERT_TRUE(GetWindowRect(m_window, &rect));
    EXPECT_EQ(rect.left, 0);
    // The strips at top and bottom are 52 high, which leaves 52 to 748 of the 800 lines.
    EXPECT_EQ(rect.top, 52);
    EXPECT_EQ(rect.right, 480);
    EXPECT_EQ(rect.bottom, 800 - 52);
    EXPECT_TRUE(IsWindowVisible(m_window));

    HWND bar = SHFindMenuBar(m_window);
    ASSERT_NE(bar, nullptr);
    pumpWaiting();
    std::optional<velmora::platform::MenuBarSnapshot> shown = velmora::platform::deviceMenuBar();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->window, bar);
    ASSERT_EQ(shown->buttons.size(), 2u);
    EXPECT_FALSE(shown->buttons[0].pressable());
    EXPECT_FALSE(shown->buttons[1].pressable());
}

TEST(HostWindow, InstallFolderIsThePanelPathUpToItsLastBackslash)
{
    struct Case {
        std::wstring path;
        std::wstring folder;
    };
    // The folder keeps its last backslash; a path without one gives an empty folder, not the whole
    // name.
    const Case cases[] = {
        { L"\\Program Files\\Velmora\\Velmora.dll", L"\\Program Files\\Velmora\\" },
        { L"Velmora.dll", L"" },
        { L"\\Storage Card\\\xE4\\x.dll", L"\\Storage Card\\\xE4\\" },
    };
    ProgramDevice device;
    ASSERT_EQ(MainWindowHost::instance()->registerClasses(nullptr, kMainClass, kSecondClass), S_OK);
    for (const Case& example : cases) {
        PanelInfo panel {};
        setPanelInfoPath(panel, example.path);
        HWND window = MainWindowHost::instance()->createWindow(nullptr, &panel, kMainClass);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(InstallFolder::instance()->getFolder(), example.folder);
        SoftKeyBar::destroyInstance();
        DestroyWindow(window);
    }

    // A path field without a terminator is read up to the end of the field only.
    PanelInfo full {};
    // Fills the whole field, leaving no room for a terminator; the result must then be exactly
    // MAX_PATH characters long.
    std::fill(std::begin(full.path), std::end(full.path), u'\\');
    EXPECT_EQ(panelInfoPath(full), std::wstring(MAX_PATH, L'\\'));

    testing::internal::CaptureStdout();
    // Cleared first, so that the nonzero value checked below stems from the failed creation. The
    // call must also leave the error in place, because the expected text is built from it
    // afterwards.
    SetLastError(0);
    EXPECT_EQ(MainWindowHost::instance()->createWindow(nullptr, &full, L"NoSuchClass"), nullptr);
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed, "Got another silly error #" + std::to_string(GetLastError()) + "\n");
    EXPECT_NE(GetLastError(), 0u);
    MainWindowHost::instance()->unregisterClasses();
}

TEST_F(Host, SecondStartMessageStartsNoSecondUiThread)
{
    PostMessageW(m_window, kMessageStart, 0, 0);
    PostMessageW(m_window, kMessageStart, 0, 0);
    ASSERT_TRUE(pumpUntil([this] { return m_application.called("init"); }));
    pumpWaiting();
    closeAndWait();
    // One init for two start messages, and the application is shut down before it is destroyed.
    EXPECT_EQ(m_application.calls(), (std::vector<std::string> { "init", "shutdown", "destroy" }));
    // After the teardown: no new UI system, nothing reaches the application, and no restart.
    EXPECT_EQ(UISystem::instance(), nullptr);
    SendMessageW(m_window, WM_SETFOCUS, 0, 0);
    SendMessageW(m_window, WM_KILLFOCUS, 0, 0);
    PostMessageW(m_window, kMessageStart, 0, 0);
    pumpWaiting();
    // Still the three calls from before: neither the focus changes nor the late start message
    // added one.
    EXPECT_EQ(m_application.calls().size(), 3u);
}

TEST_F(Host, FocusChangesReachTheApplicationWhileItLives)
{
    SendMessageW(m_window, WM_KILLFOCUS, 0, 0);
    SendMessageW(m_window, WM_SETFOCUS, 0, 0);
    EXPECT_EQ(m_application.calls(), (std::vector<std::string> { "inactive", "active" }));
}

TEST_F(Host, CloseWhileTheUiThreadStartsStillEndsTheHandshake)
{
    // Both in one go: the UI thread finds the stop flag set before its first frame.
    PostMessageW(m_window, kMessageStart, 0, 0);
    // Queued before the start message is handled, so the close follows right behind it; the
    // application must still see its complete sequence.
    PostMessageW(m_window, WM_CLOSE, 0, 0);
    ASSERT_TRUE(pumpUntil([this] { return m_application.called("destroy"); }));
    EXPECT_EQ(m_application.calls(), (std::vector<std::string> { "init", "shutdown", "destroy" }));
}

TEST_F(Host, UiSystemThatCannotBeMadeStillEndsTheHandshake)
{
    // A UI system that was made and destroyed is never made again, so the UI thread fails at once.
    // Its display asks COM for the imaging factory, as the UI thread would after initialising COM.
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    UISystem::setMainWindow(m_window);
    ASSERT_NE(UISystem::instance(), nullptr);
    UISystem::destroyInstance();
    CoUninitialize();

    PostMessageW(m_window, kMessageStart, 0, 0);
    pumpWaiting();
    // Sent, not posted, so the call returns only when the close has been handled; a handshake that
    // never ended would hang the test here.
    EXPECT_EQ(SendMessageW(m_window, WM_CLOSE, 0, 0), 1);
    EXPECT_TRUE(m_application.calls().empty()) << "nothing of the application runs without a UI system";
}

TEST_F(Host, InputIsDroppedWithoutAUiSystem)
{
    // The same key is tried before, during and after the UI system's life; only the middle call
    // gets through.
    EXPECT_EQ(host().routeInput(WM_KEYDOWN, VK_RETURN, 0), E_POINTER);
    startUiThread();
    EXPECT_EQ(host().routeInput(WM_KEYDOWN, VK_RETURN, 0), S_OK);
    closeAndWait();
    EXPECT_EQ(host().routeInput(WM_KEYDOWN, VK_RETURN, 0), E_POINTER);
}

TEST_F(Host, InputReachesTheInputManagerWithTheCaptureRules)
{
    RecordingInput input;
    startUiThread();
    UISystem::instance()->setInputManagerForTest(&input);

    SendMessageW(m_window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 20));
    EXPECT_EQ(GetCapture(), nullptr) << "only a move captures";
    SendMessageW(m_window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(10, 20));
    EXPECT_EQ(GetCapture(), m_window);
    // Same point as the move before, so the expected list has just one move to 10,20.
    SendMessageW(m_window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(10, 20));
    // With the mouse captured, points outside the window arrive too; the coordinates are signed
    // 16-bit values and have to stay negative.
    SendMessageW(m_window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(-5, -7));
    SendMessageW(m_window, WM_LBUTTONUP, 0, MAKELPARAM(-5, -7));
    EXPECT_EQ(GetCapture(), nullptr);
    // The capture is taken again, but the expected list has no event for this move, which repeats
    // the last point.
    SendMessageW(m_window, WM_MOUSEMOVE, 0, MAKELPARAM(-5, -7));
    EXPECT_EQ(GetCapture(), m_window) << "the next move captures again";
    SendMessageW(m_window, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(30, 40));
    SendMessageW(m_window, WM_LBUTTONUP, 0, MAKELPARAM(30, 40));
    SendMessageW(m_window, WM_KEYDOWN, VK_F1, 0x40000001);
    // Only the low 16 bits are the character: 0x10000 is cut off and 97 remains.
    SendMessageW(m_window, WM_CHAR, 0x10000 + L'a', 0);
    SendMessageW(m_window, WM_KEYUP, VK_F1, 0);
    // Unlike F1, escape leaves a marker in the queue. pumpWaiting then delivers it as a key-up of
    // its own, the last entry of the expected list.
    SendMessageW(m_window, WM_KEYUP, VK_ESCAPE, 0);
    pumpWaiting();

    const std::vector<std::string> expected = {
        "press 10,20",
        "move 10,20",
        "move -5,-7",
        "release -5,-7",
        "double 30,40",
        "release 30,40",
        "down 112/0",
        "char 97",
        "up 112",
        "up 27 after marker",
        "up 234",
    };
    EXPECT_EQ(input.events, expected);
    ASSERT_TRUE(pumpUntil([&] { return input.dispatches > 0; })) << "the UI thread dispatches every frame";
    // The input manager is a local of this test, so the UI thread must stop using it before the
    // function ends.
    UISystem::instance()->setInputManagerForTest(nullptr);
    closeAndWait();
}

TEST_F(Host, SoftKeyPressReachesTheListenerOnTheUiThread)
{
    // Runs on the UI thread inside init(), so the label may reach the bar only after
    // startUiThread() has returned; hence the second wait below.
    m_application.onInit = [this] {
        SoftKeyBar::instance()->setLabel(SoftKeyBar::kRightKey, L"Settings");
        SoftKeyBar::instance()->setListener(SoftKeyBar::kRightKey, &m_application);
    };
    // Runs on the UI thread and therefore posts: sending would wait for a close that itself waits
    // for this thread.
    m_application.onKey = [this] { PostMessageW(m_window, WM_CLOSE, 0, 0); };
    startUiThread();
    ASSERT_TRUE(pumpUntil([] {
        std::optional<velmora::platform::MenuBarSnapshot> shown = velmora::platform::deviceMenuBar();
        return shown && shown->buttons.at(1).pressable();
    }));
    std::optional<velmora::platform::MenuBarSnapshot> shown = velmora::platform::deviceMenuBar();
    EXPECT_EQ(shown->buttons[1].text, L"Settings");
    EXPECT_FALSE(shown->buttons[0].pressable());

    // The grey left key sends nothing; a left command without a listener is dropped.
    EXPECT_FALSE(velmora::platform::pressMenuBarButton(0));
    // Sends the command past the grey button, straight to the window; the list at the end shows
    // that it recorded nothing.
    SendMessageW(m_window, WM_COMMAND, SoftKeyBar::kLeftCommand, 0);
    ASSERT_TRUE(velmora::platform::pressMenuBarButton(1));
    ASSERT_TRUE(pumpUntil([this] { return m_application.called("destroy"); }));
    EXPECT_EQ(
        m_application.calls(), (std::vector<std::string> { "init", "softkey 1 on UI thread", "shutdown", "destroy" }));
}

TEST_F(Host, RelayoutFollowsTheScreenAndKeepsDrawing)
{
    // A fixed tick lets the recorded focus tick be compared exactly.
    velmora::platform::setTickCountForTest(true, 777777);
    ASSERT_TRUE(velmora::platform::setScreenSize({ 800, 480 }));
    SendMessageW(m_window, kMessageRelayout, 0, 0);
    velmora::platform::setTickCountForTest(false, 0);
    // The relayout counts as a focus tick, which makes the frame loop draw every frame for a while
    // afterwards.
    EXPECT_EQ(host().frameRequests().lastFocusTick, 777777u);
    RECT rect {};
    ASSERT_TRUE(GetWindowRect(m_window, &rect));
    EXPECT_EQ(rect.right, 800);
    EXPECT_EQ(rect.bottom, 480 - 52);
}

} // namespace

// The soft-key bar: its stack of states, the refresh through the owner's queue, the menu bar it keeps and the
// delivery of presses.
#include "framework/host/SoftKeyBar.h"

#include "HostTestSupport.h"
#include "framework/base/InstallFolder.h"
#include "framework/host/HostMessages.h"

#include <gtest/gtest.h>
#include <optional>
#include <platform/menubar.h>
#include <vector>

using velmora::platform::MenuBarSnapshot;
using velmora::test::createTestWindow;
using velmora::test::kProgramFolder;
using velmora::test::ProgramDevice;
using velmora::test::pumpWaiting;

namespace {

// Counts the refresh messages that reach the owner, which shows whether a change posted one,
// several or none.
int s_refreshes = 0;

// The owner as the main window is to the bar: it hands commands and refreshes to the bar.
LRESULT CALLBACK ownerProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND) {
        SoftKeyBar::instance()->onCommand(wParam);
        return 1;
    }
    if (message == kMessageSoftKeyRefresh) {
        ++s_refreshes;
        SoftKeyBar::instance()->refresh();
        return 1;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

class RecordingListener : public ISoftKeyBarListener {
public:
    void onSoftKey(int key) override { keys.push_back(key); }
    std::vector<int> keys;
};

// Runs the real singletons against a window that plays the main window. A change to the bar posts
// a refresh, refreshesHandled pumps it through ownerProcedure, and only then do label and enabled,
// which read the platform's menu bar, show it.
class SoftKeys : public testing::Test {
protected:
    // The device is a member, so whether it has a resource library must be settled at
    // construction, before SetUp runs.
    explicit SoftKeys(bool withResourceLibrary = true)
        : m_device(withResourceLibrary)
    {
    }

    void SetUp() override
    {
        InstallFolder::instance()->setFolder(kProgramFolder);
        m_owner = createTestWindow(L"SoftKeyOwner", ownerProcedure);
        ASSERT_NE(m_owner, nullptr);
        s_refreshes = 0;
    }
    void TearDown() override
    {
        // Both singletons go, so that no state, listener or window handle reaches the next test.
        // This also runs after a test that destroyed the bar itself, so a repeated destruction
        // must do no harm.
        SoftKeyBar::destroyInstance();
        InstallFolder::destroy();
    }

    // Fetched anew on each call, because a kept reference would dangle after destroyInstance.
    SoftKeyBar& bar() { return *SoftKeyBar::instance(); }

    // The refreshes that were posted, each handled as the main window does.
    int refreshesHandled()
    {
        // Starting from zero makes the result the number of refreshes since the last pump, not
        // since the test began.
        s_refreshes = 0;
        pumpWaiting();
        return s_refreshes;
    }

    MenuBarSnapshot menuBar()
    {
        std::optional<MenuBarSnapshot> snapshot = velmora::platform::menuBarSnapshot(SHFindMenuBar(m_owner));
        EXPECT_TRUE(snapshot);
        // Without a bar this gives a snapshot with no buttons, and at() in label and enabled then
        // throws instead of reading past the end.
        return snapshot.value_or(MenuBarSnapshot {});
    }

    std::wstring label(int key) { return menuBar().buttons.at(static_cast<size_t>(key)).text; }
    bool enabled(int key) { return menuBar().buttons.at(static_cast<size_t>(key)).pressable(); }

    ProgramDevice m_device;
    HWND m_owner = nullptr;
    RecordingListener m_first;
    RecordingListener m_second;
};

TEST_F(SoftKeys, MenuBarStartsGreyWithEmptyLabels)
{
    EXPECT_EQ(bar().createMenuBar(m_owner), S_OK);
    // The library's buttons start out enabled with texts of their own; this one refresh replaces
    // them with the empty state, which is grey.
    EXPECT_EQ(refreshesHandled(), 1);
    MenuBarSnapshot shown = menuBar();
    EXPECT_TRUE(shown.visible);
    EXPECT_EQ(shown.flags, SHCMBF_HMENU | SHCMBF_HIDESIPBUTTON);
    ASSERT_EQ(shown.buttons.size(), 2u);
    EXPECT_EQ(shown.buttons[0].text, L"");
    EXPECT_EQ(shown.buttons[0].state, TBSTATE_INDETERMINATE);
    EXPECT_EQ(shown.buttons[1].state, TBSTATE_INDETERMINATE);

    // A second call finds the bar the owner has.
    HWND first = SHFindMenuBar(m_owner);
    // The null owner does not matter here because a bar already exists. Without one the same call
    // fails with E_POINTER.
    EXPECT_EQ(bar().createMenuBar(nullptr), S_OK);
    EXPECT_EQ(SHFindMenuBar(m_owner), first);
}

// The right key goes through three combinations of label and listener, each overwriting both, so
// nothing carries over from the previous case. The left key is never set and stays grey
// throughout.
TEST_F(SoftKeys, AButtonIsEnabledOnlyWithALabelAndAListener)
{
    struct Case {
        const wchar_t* label;
        bool listener;
        bool enabled;
    };
    const Case cases[] = { { L"Settings", true, true }, { L"", true, false }, { L"Settings", false, false } };
    ASSERT_EQ(bar().createMenuBar(m_owner), S_OK);
    for (const Case& example : cases) {
        bar().setLabel(SoftKeyBar::kRightKey, example.label);
        bar().setListener(SoftKeyBar::kRightKey, example.listener ? &m_first : nullptr);
        refreshesHandled();
        EXPECT_EQ(label(SoftKeyBar::kRightKey), example.label);
        EXPECT_EQ(enabled(SoftKeyBar::kRightKey), example.enabled) << "label \"" << example.label << "\"";
        EXPECT_FALSE(enabled(SoftKeyBar::kLeftKey));
    }
}

TEST_F(SoftKeys, PopRestoresTheStateBelowWithOneRefreshPerChange)
{
    ASSERT_EQ(bar().createMenuBar(m_owner), S_OK);
    bar().setLabel(SoftKeyBar::kRightKey, L"Settings");
    bar().setListener(SoftKeyBar::kRightKey, &m_first);
    // Handles what is pending, so that the count below covers only the changes made after the
    // push.
    refreshesHandled();

    bar().pushState();
    EXPECT_EQ(bar().setLabel(SoftKeyBar::kLeftKey, L"OK"), S_OK);
    EXPECT_EQ(bar().setLabel(SoftKeyBar::kRightKey, L"Cancel"), S_OK);
    EXPECT_EQ(bar().setLabel(SoftKeyBar::kRightKey, L"Cancel"), S_FALSE) << "unchanged";
    EXPECT_EQ(bar().setLabel(2, L"Other"), S_FALSE) << "no such key";
    // One refresh for "OK" and one for "Cancel". The push and the two calls that returned S_FALSE
    // post none.
    EXPECT_EQ(refreshesHandled(), 2);
    EXPECT_EQ(label(SoftKeyBar::kLeftKey), L"OK");
    EXPECT_EQ(label(SoftKeyBar::kRightKey), L"Cancel");
    bar().setListener(SoftKeyBar::kRightKey, &m_second);
    refreshesHandled();

    bar().popState();
    // Going back changes both labels and a listener, yet posts a single refresh.
    EXPECT_EQ(refreshesHandled(), 1);
    EXPECT_EQ(label(SoftKeyBar::kLeftKey), L"");
    EXPECT_EQ(label(SoftKeyBar::kRightKey), L"Settings");
    // onCommand only notes the press; the listener is called from dispatchPresses.
    bar().onCommand(SoftKeyBar::kRightCommand);
    bar().dispatchPresses();
    EXPECT_EQ(m_first.keys, std::vector<int> { SoftKeyBar::kRightKey }) << "the earlier listener is back";
    EXPECT_TRUE(m_second.keys.empty());

    // The last state stays.
    bar().popState();
    EXPECT_EQ(refreshesHandled(), 0);
    EXPECT_EQ(label(SoftKeyBar::kRightKey), L"Settings");
}

// The input-panel button is chosen by a flag when the menu bar is created, so changing it means
// destroying the old window and making a new one, which must then take over the labels of the
// current state.
TEST_F(SoftKeys, InputPanelButtonRecreatesTheMenuBar)
{
    ASSERT_EQ(bar().createMenuBar(m_owner), S_OK);
    refreshesHandled();
    bar().setLabel(SoftKeyBar::kRightKey, L"Done");
    HWND before = SHFindMenuBar(m_owner);

    EXPECT_EQ(bar().setShowSipButton(true), S_OK);
    refreshesHandled();
    HWND after = SHFindMenuBar(m_owner);
    EXPECT_FALSE(IsWindow(before));
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(menuBar().flags, SHCMBF_HMENU);
    EXPECT_EQ(label(SoftKeyBar::kRightKey), L"Done") << "the new bar shows the state";
    EXPECT_EQ(bar().setShowSipButton(true), S_FALSE);

    // A pushed state without the button turns it off again when it becomes current, and on after the pop.
    bar().pushState();
    bar().setShowSipButton(false);
    refreshesHandled();
    EXPECT_EQ(menuBar().flags, SHCMBF_HMENU | SHCMBF_HIDESIPBUTTON);
    // The pop alone has to bring the button back; nothing calls setShowSipButton again.
    bar().popState();
    refreshesHandled();
    EXPECT_EQ(menuBar().flags, SHCMBF_HMENU);
}

TEST_F(SoftKeys, PressesReachTheListenerOfTheCurrentStateOncePerFrame)
{
    ASSERT_EQ(bar().createMenuBar(m_owner), S_OK);
    bar().setLabel(SoftKeyBar::kLeftKey, L"Back");
    bar().setListener(SoftKeyBar::kLeftKey, &m_first);
    bar().setLabel(SoftKeyBar::kRightKey, L"Menu");
    bar().setListener(SoftKeyBar::kRightKey, &m_second);
    refreshesHandled();

    // Both keys within one frame: only the left one is heard, and neither is left over.
    ASSERT_TRUE(velmora::platform::pressMenuBarButton(1));
    ASSERT_TRUE(velmora::platform::pressMenuBarButton(0));
    // The presses wait as commands in the owner's queue; pumping hands them to onCommand.
    pumpWaiting();
    bar().dispatchPresses();
    // A second frame without new presses shows that the right key was discarded and not merely
    // delayed.
    bar().dispatchPresses();
    EXPECT_EQ(m_first.keys, std::vector<int> { SoftKeyBar::kLeftKey });
    EXPECT_TRUE(m_second.keys.empty());

    bar().onCommand(SoftKeyBar::kRightCommand);
    // An unknown command is ignored and must not wipe out the right press noted just before.
    bar().onCommand(12345);
    bar().dispatchPresses();
    EXPECT_EQ(m_second.keys, std::vector<int> { SoftKeyBar::kRightKey });

    // A key without a listener is dropped, also when a listener is set before the next frame.
    bar().setListener(SoftKeyBar::kLeftKey, nullptr);
    bar().onCommand(SoftKeyBar::kLeftCommand);
    // The press is used up here although nobody hears it, so the listener set afterwards gets
    // nothing and the count stays at 1.
    bar().dispatchPresses();
    bar().setListener(SoftKeyBar::kLeftKey, &m_first);
    bar().dispatchPresses();
    EXPECT_EQ(m_first.keys.size(), 1u);
}

TEST_F(SoftKeys, ListenerMayChangeTheStackWhileItIsCalled)
{
    // Pushes a state from inside its own callback, so the stack changes while dispatchPresses is
    // still running. Dispatch must not depend on the state that was current before the call.
    struct Pusher : ISoftKeyBarListener {
        void onSoftKey(int) override
        {
            SoftKeyBar::instance()->pushState();
            SoftKeyBar::instance()->setLabel(SoftKeyBar::kRightKey, L"Inner");
            // Clears the listener for the new state only, which leaves the right key labelled but
            // grey.
            SoftKeyBar::instance()->setListener(SoftKeyBar::kRightKey, nullptr);
        }
    } pusher;
    ASSERT_EQ(bar().createMenuBar(m_owner), S_OK);
    bar().setLabel(SoftKeyBar::kRightKey, L"Outer");
    bar().setListener(SoftKeyBar::kRightKey, &pusher);
    bar().onCommand(SoftKeyBar::kRightCommand);
    bar().dispatchPresses();
    refreshesHandled();
    EXPECT_EQ(label(SoftKeyBar::kRightKey), L"Inner");
    EXPECT_FALSE(enabled(SoftKeyBar::kRightKey));
}

TEST_F(SoftKeys, ChangesWithoutAnOwnerWaitForTheFirstRefresh)
{
    EXPECT_EQ(bar().createMenuBar(nullptr), E_POINTER);
    // The label is stored all the same, as the end of the test shows; the failure only says that
    // there was no owner to post the refresh to.
    EXPECT_EQ(bar().setLabel(SoftKeyBar::kRightKey, L"Settings"), E_FAIL);
    EXPECT_EQ(bar().postRefresh(), E_FAIL);
    EXPECT_EQ(bar().refresh(), E_FAIL) << "no menu bar yet";
    ASSERT_EQ(bar().createMenuBar(m_owner), S_OK);
    refreshesHandled();
    EXPECT_EQ(label(SoftKeyBar::kRightKey), L"Settings");
}

TEST_F(SoftKeys, DestroyInstanceDestroysTheMenuBar)
{
    ASSERT_EQ(bar().createMenuBar(m_owner), S_OK);
    HWND menuBarWindow = SHFindMenuBar(m_owner);
    // Destroying the bar object also destroys the menu-bar window, although its owner lives on.
    EXPECT_EQ(SoftKeyBar::destroyInstance(), S_OK);
    EXPECT_FALSE(IsWindow(menuBarWindow));
    EXPECT_EQ(SHFindMenuBar(m_owner), nullptr);
}

class WithoutResourceLibrary : public SoftKeys {
protected:
    WithoutResourceLibrary()
        : SoftKeys(false)
    {
    }
};

TEST_F(WithoutResourceLibrary, MissingLibraryLeavesTheWindowWithoutSoftKeysSilently)
{
    // Captures the output to prove that a missing library is not reported at all, unlike the
    // damaged one in the next test.
    testing::internal::CaptureStdout();
    EXPECT_EQ(bar().createMenuBar(m_owner), E_FAIL);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(SHFindMenuBar(m_owner), nullptr);
    EXPECT_EQ(refreshesHandled(), 0);
    bar().setLabel(SoftKeyBar::kRightKey, L"Settings");
    // The failed creation posted nothing, but the bar kept the owner, so a later change still
    // posts its refresh, which then finds no menu bar to update.
    EXPECT_EQ(refreshesHandled(), 1);
    EXPECT_FALSE(velmora::platform::deviceMenuBar());
}

TEST_F(WithoutResourceLibrary, DamagedLibraryPrintsTheSystemText)
{
    // The menu has no closing "end", so the file is there but is refused with ERROR_BAD_FORMAT.
    // The system's text for that code is what gets printed.
    m_device.writeResourceLibrary("resource-library 1\nmenu 101\n");
    testing::internal::CaptureStdout();
    EXPECT_EQ(bar().createMenuBar(m_owner), E_FAIL);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "err: The file has a wrong format.\n");
    EXPECT_EQ(SHFindMenuBar(m_owner), nullptr);
}

} // namespace

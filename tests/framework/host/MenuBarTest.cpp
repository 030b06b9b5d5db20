// The shell's menu bar: resource libraries, the bar window, button information and presses.
#include "HostTestSupport.h"
#include "window/WindowSystem.h"

#include <atomic>
#include <gtest/gtest.h>
#include <optional>
#include <platform/kernel.h>
#include <platform/menubar.h>
#include <string>

using velmora::platform::MenuBarSnapshot;
using velmora::test::createTestWindow;
using velmora::test::kProgramFolder;
using velmora::test::ProgramDevice;

namespace {

const std::wstring kLibraryPath = kProgramFolder + L"UIResource.dll";

// Fixture with a fresh owner window for each test. createBar loads the resource library on its
// first call and keeps the handle in m_library, so later bars in the same test share it and
// TearDown frees it once.
class MenuBar : public testing::Test {
protected:
    void SetUp() override
    {
        m_owner = createTestWindow(L"MenuBarOwner", DefWindowProcW);
        ASSERT_NE(m_owner, nullptr);
    }
    void TearDown() override
    {
        if (m_library) FreeLibrary(m_library);
    }

    HMODULE loadLibrary()
    {
        // Loading as a data file runs no code from the library, and the cases below put plain text
        // at this path. On failure m_library stays null, so the next createBar tries again.
        m_library = LoadLibraryExW(kLibraryPath.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        return m_library;
    }

    // A bar from resource 101 of the library in the program folder; null with the last error on failure.
    HWND createBar(DWORD flags = SHCMBF_HMENU | SHCMBF_HIDESIPBUTTON, UINT resource = 101)
    {
        SHMENUBARINFO info {};
        info.cbSize = sizeof info;
        info.hwndParent = m_owner;
        info.dwFlags = flags;
        info.nToolBarId = resource;
        // Because the load waits until here, a test can write its own library first. A failed load
        // passes a null hInstRes on, and SHCreateMenuBar then has to report the error.
        info.hInstRes = m_library ? m_library : loadLibrary();
        // hwndMB is filled in by the call, so it is read only after a success.
        return SHCreateMenuBar(&info) ? info.hwndMB : nullptr;
    }

    // The key is a command such as 40002, or a zero-based position when the mask holds
    // TBIF_BYINDEX. Only the fields named in the mask count, so callers pass 0 or null for the
    // others.
    static bool setButton(HWND bar, WPARAM key, DWORD mask, BYTE state, const wchar_t* text)
    {
        TBBUTTONINFOW info {};
        info.cbSize = sizeof info;
        info.dwMask = mask;
        info.fsState = state;
        // The record has one non-const text pointer for both reading and writing button
        // information; setting only reads through it.
        info.pszText = const_cast<LPWSTR>(text);
        return SendMessageW(bar, TB_SETBUTTONINFOW, key, reinterpret_cast<LPARAM>(&info)) != 0;
    }

    // The command of the WM_COMMAND waiting at the owner, if one is.
    std::optional<WPARAM> takeCommand()
    {
        MSG message;
        // The owner runs DefWindowProcW, which would swallow a command, so the message is taken
        // from the queue before it is dispatched. PeekMessageW does not wait, which lets a test
        // check that no command came. One call removes one message.
        if (!PeekMessageW(&message, m_owner, WM_COMMAND, WM_COMMAND, PM_REMOVE)) return std::nullopt;
        // A zero lParam marks a command that comes from a menu and not from a control window.
        EXPECT_EQ(message.lParam, 0);
        return message.wParam;
    }

    ProgramDevice m_device;
    HWND m_owner = nullptr;
    HMODULE m_library = nullptr;
};

TEST_F(MenuBar, ShippedLibraryGivesTheTwoSoftKeysOnTheSoftKeyStrip)
{
    // The focus is placed before the bar is made, so that the check below would notice the bar
    // taking it.
    SetFocus(m_owner);
    HWND bar = createBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(SHFindMenuBar(m_owner), bar);
    EXPECT_EQ(GetFocus(), m_owner) << "the bar never takes the focus";
    RECT rect {};
    ASSERT_TRUE(GetWindowRect(bar, &rect));
    EXPECT_EQ(rect.left, 0);
    // The screen is 480 by 800 and the strip is 52 high, so the bar spans 748 to 800 over the full
    // width.
    EXPECT_EQ(rect.top, 800 - 52);
    EXPECT_EQ(rect.right, 480);
    EXPECT_EQ(rect.bottom, 800);

    std::optional<MenuBarSnapshot> shown = velmora::platform::deviceMenuBar();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->window, bar);
    EXPECT_EQ(shown->owner, m_owner);
    EXPECT_FALSE(shown->showsInputPanelButton());
    // An assertion, because the lines below index both buttons.
    ASSERT_EQ(shown->buttons.size(), 2u);
    EXPECT_EQ(shown->buttons[0].command, 40001u);
    EXPECT_EQ(shown->buttons[0].text, L"Left");
    EXPECT_EQ(shown->buttons[1].command, 40002u);
    EXPECT_EQ(shown->buttons[1].text, L"Right");
}

// One library file and the outcome of making a bar from it. expectedButtons is compared only when
// a bar results, so the refused cases simply carry 0.
struct LibraryCase {
    const char* name;
    // Raw bytes and not wide text, so that a case can hold a sequence that is not valid UTF-8.
    std::string text;
    DWORD flags;
    DWORD expectedError; // ERROR_SUCCESS: a bar results
    size_t expectedButtons;
};

// Found by the test framework through the argument's namespace; without it a failing case would be
// printed as the bytes of the struct.
void PrintTo(const LibraryCase& example, std::ostream* out)
{
    *out << example.name;
}

class LibraryFormat : public MenuBar, public testing::WithParamInterface<LibraryCase> { };

TEST_P(LibraryFormat, IsReadOrRefusedAsAWhole)
{
    const LibraryCase& example = GetParam();
    // Must come before createBar, which loads the file on its first call in a test.
    m_device.writeResourceLibrary(example.text);
    // Cleared so that an error left by an earlier call cannot pass for the expected one.
    SetLastError(0);
    HWND bar = createBar(example.flags);
    if (example.expectedError != ERROR_SUCCESS) {
        EXPECT_EQ(bar, nullptr);
        EXPECT_EQ(GetLastError(), example.expectedError);
        // A refusal must not leave a half-made bar attached to the owner.
        EXPECT_EQ(SHFindMenuBar(m_owner), nullptr);
        return;
    }
    ASSERT_NE(bar, nullptr) << "error " << GetLastError();
    std::optional<MenuBarSnapshot> snapshot = velmora::platform::menuBarSnapshot(bar);
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->buttons.size(), example.expectedButtons);
}

// Cases that test something other than the signature start with this line, so that the fault they
// hold is the reason for the refusal.
const std::string kHeader = "resource-library 1\n";

// A syntax fault anywhere gives ERROR_BAD_FORMAT, while a well-formed file that cannot serve the
// request gives a more specific error. 65536 is one more than 16 bits hold. The oversized file
// ends in 65536 '#' characters, a mere comment, so only its size of 65568 bytes can refuse it. An
// item without text still counts as a button. The literal is split after \xBC because the
// following "c" is a hexadecimal digit and would be read into the escape.
INSTANTIATE_TEST_SUITE_P(Cases, LibraryFormat,
    testing::Values(LibraryCase { "CommentsBlankLinesCrLfAndAnEmptyText",
                        "# comment\r\n\r\nresource-library 1\r\n  menu 101\r\n\titem 40001\r\nitem 40002 Zur\xC3\xBC"
                        "ck\r\nend\r\n",
                        SHCMBF_HMENU, ERROR_SUCCESS, 2 },
        LibraryCase { "OneButton", kHeader + "menu 101\nitem 40001 A\nend\n", SHCMBF_HMENU, ERROR_SUCCESS, 1 },
        LibraryCase { "EmptyBarReadsNoResource", "not a library", SHCMBF_EMPTYBAR, ERROR_SUCCESS, 0 },
        LibraryCase { "NoSignature", "menu 101\nitem 40001 A\nend\n", SHCMBF_HMENU, ERROR_BAD_FORMAT, 0 },
        LibraryCase { "OtherVersion", "resource-library 2\nmenu 101\nend\n", SHCMBF_HMENU, ERROR_BAD_FORMAT, 0 },
        LibraryCase { "UnendedMenu", kHeader + "menu 101\nitem 40001 A\n", SHCMBF_HMENU, ERROR_BAD_FORMAT, 0 },
        LibraryCase { "NestedMenu", kHeader + "menu 101\nmenu 102\nend\nend\n", SHCMBF_HMENU, ERROR_BAD_FORMAT, 0 },
        LibraryCase { "ItemOutsideMenu", kHeader + "item 40001 A\n", SHCMBF_HMENU, ERROR_BAD_FORMAT, 0 },
        LibraryCase { "UnknownLine", kHeader + "menu 101\nbutton 40001 A\nend\n", SHCMBF_HMENU, ERROR_BAD_FORMAT, 0 },
        LibraryCase { "RepeatedMenu", kHeader + "menu 101\nend\nmenu 101\nend\n", SHCMBF_HMENU, ERROR_BAD_FORMAT, 0 },
        LibraryCase {
            "RepeatedCommand", kHeader + "menu 101\nitem 7 A\nitem 7 B\nend\n", SHCMBF_HMENU, ERROR_BAD_FORMAT, 0 },
        LibraryCase { "ZeroId", kHeader + "menu 0\nend\n", SHCMBF_HMENU, ERROR_BAD_FORMAT, 0 },
        LibraryCase { "IdTooLarge", kHeader + "menu 101\nitem 65536 A\nend\n", SHCMBF_HMENU, ERROR_BAD_FORMAT, 0 },
        LibraryCase { "SignedId", kHeader + "menu +101\nend\n", SHCMBF_HMENU, ERROR_BAD_FORMAT, 0 },
        LibraryCase { "NotUtf8", kHeader + "menu 101\nitem 1 \xFF\xFE\nend\n", SHCMBF_HMENU, ERROR_BAD_FORMAT, 0 },
        LibraryCase { "TextTooLong", kHeader + "menu 101\nitem 1 " + std::string(101, 'x') + "\nend\n", SHCMBF_HMENU,
            ERROR_BAD_FORMAT, 0 },
        LibraryCase { "FileTooLarge", kHeader + "menu 101\nend\n" + std::string(64 * 1024, '#'), SHCMBF_HMENU,
            ERROR_BAD_FORMAT, 0 },
        LibraryCase { "MoreButtonsThanSoftKeys", kHeader + "menu 101\nitem 1 A\nitem 2 B\nitem 3 C\nend\n",
            SHCMBF_HMENU, ERROR_INVALID_DATA, 0 },
        LibraryCase { "ResourceMissing", kHeader + "menu 102\nend\n", SHCMBF_HMENU, ERROR_RESOURCE_NAME_NOT_FOUND, 0 },
        LibraryCase { "ToolBarResourceAsked", kHeader + "menu 101\nend\n", 0, ERROR_RESOURCE_TYPE_NOT_FOUND, 0 }),
    [](const testing::TestParamInfo<LibraryCase>& info) { return info.param.name; });

// One record is carried through the test and changed step by step, so that each call has a single
// fault and the error code shows which check refused it.
TEST_F(MenuBar, BadRecordsAreRefused)
{
    EXPECT_FALSE(SHCreateMenuBar(nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

    SHMENUBARINFO info {};
    info.cbSize = 36;
    info.hwndParent = m_owner;
    // An empty bar needs no resource, so neither the missing library nor the missing id can be the
    // cause of the next refusals.
    info.dwFlags = SHCMBF_EMPTYBAR;
    EXPECT_FALSE(SHCreateMenuBar(&info));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

    info.cbSize = sizeof info;
    // An otherwise acceptable record fails for one extra flag bit.
    info.dwFlags = SHCMBF_EMPTYBAR | 0x100;
    EXPECT_FALSE(SHCreateMenuBar(&info));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

    info.dwFlags = SHCMBF_EMPTYBAR;
    info.hwndParent = nullptr;
    EXPECT_FALSE(SHCreateMenuBar(&info));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));

    info.hwndParent = m_owner;
    info.dwFlags = SHCMBF_HMENU;
    info.nToolBarId = 101;
    // With SHCMBF_HMENU the bar has to read a resource, so the null library that an empty bar
    // tolerates is now an error.
    info.hInstRes = nullptr;
    EXPECT_FALSE(SHCreateMenuBar(&info));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_DATA_NOT_FOUND));
    EXPECT_EQ(SHFindMenuBar(m_owner), nullptr);
}

TEST_F(MenuBar, ButtonInformationChangesTextAndState)
{
    HWND bar = createBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(setButton(bar, 40002, TBIF_TEXT | TBIF_STATE, TBSTATE_INDETERMINATE, L"Settings"));
    // Position 0 is the button with command 40001. The next call addresses the same button by
    // command, so its final text is empty and not "Back".
    EXPECT_TRUE(setButton(bar, 0, TBIF_BYINDEX | TBIF_TEXT, 0, L"Back"));
    EXPECT_TRUE(setButton(bar, 40001, TBIF_TEXT, 0, nullptr)) << "a null text empties the label";

    // Refused: an unknown command or index, another record size, fields the bar does not keep, a huge text.
    EXPECT_FALSE(setButton(bar, 40003, TBIF_TEXT, 0, L"x"));
    // The bar has two buttons, at positions 0 and 1, so 2 is the first position past the end.
    EXPECT_FALSE(setButton(bar, 2, TBIF_BYINDEX | TBIF_TEXT, 0, L"x"));
    // The text is a field the bar keeps, but the call is refused as a whole: the snapshot below
    // shows that "x" was not taken over.
    EXPECT_FALSE(setButton(bar, 40001, TBIF_TEXT | TBIF_IMAGE, 0, L"x"));
    EXPECT_FALSE(setButton(bar, 40001, TBIF_TEXT, 0, std::wstring(257, L'x').c_str()));
    TBBUTTONINFOW small {};
    small.cbSize = 32;
    small.dwMask = TBIF_STATE;
    EXPECT_EQ(SendMessageW(bar, TB_SETBUTTONINFOW, 40001, reinterpret_cast<LPARAM>(&small)), 0);

    std::optional<MenuBarSnapshot> snapshot = velmora::platform::menuBarSnapshot(bar);
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->buttons[0].text, L"");
    // Still pressable, although the calls for this button passed a state of 0, because their masks
    // lacked TBIF_STATE.
    EXPECT_TRUE(snapshot->buttons[0].pressable());
    EXPECT_EQ(snapshot->buttons[1].text, L"Settings");
    EXPECT_EQ(snapshot->buttons[1].state, TBSTATE_INDETERMINATE);
    EXPECT_FALSE(snapshot->buttons[1].pressable());
}

TEST_F(MenuBar, OnlyAnEnabledButtonSendsItsCommandToTheOwner)
{
    HWND bar = createBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(setButton(bar, 40001, TBIF_STATE, TBSTATE_INDETERMINATE, nullptr));

    // Index 0 is refused because the button is grey, index 2 because there is no such button.
    // Neither may leave a command in the owner's queue.
    EXPECT_FALSE(velmora::platform::pressMenuBarButton(0));
    EXPECT_FALSE(velmora::platform::pressMenuBarButton(2));
    EXPECT_FALSE(takeCommand());
    EXPECT_TRUE(velmora::platform::pressMenuBarButton(1));
    EXPECT_EQ(takeCommand(), 40002u);

    // A click on the bar: the left half is the left key, the right half the right key.
    SendMessageW(bar, WM_LBUTTONUP, 0, MAKELPARAM(100, 20));
    EXPECT_FALSE(takeCommand()) << "grey";
    SendMessageW(bar, WM_LBUTTONUP, 0, MAKELPARAM(400, 20));
    EXPECT_EQ(takeCommand(), 40002u);
    ASSERT_TRUE(setButton(bar, 40001, TBIF_STATE, TBSTATE_ENABLED, nullptr));
    // 239 is the last column of the left half. The left key was enabled just before, so its
    // command now arrives.
    SendMessageW(bar, WM_LBUTTONUP, 0, MAKELPARAM(239, 20));
    EXPECT_EQ(takeCommand(), 40001u);
}

// F1 stands for the left key and F2 for the right one, and only the key-down message presses. The
// last check covers both the release of F2 and the press of F3, which has no button.
TEST_F(MenuBar, HardwareSoftKeysPressTheEnabledButtons)
{
    HWND bar = createBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(setButton(bar, 40001, TBIF_STATE, TBSTATE_INDETERMINATE, nullptr));
    using velmora::platform::WindowSystem;
    WindowSystem::notifyKeyRouted(m_owner, WM_KEYDOWN, VK_F1);
    EXPECT_FALSE(takeCommand()) << "grey";
    WindowSystem::notifyKeyRouted(m_owner, WM_KEYDOWN, VK_F2);
    EXPECT_EQ(takeCommand(), 40002u);
    WindowSystem::notifyKeyRouted(m_owner, WM_KEYUP, VK_F2);
    WindowSystem::notifyKeyRouted(m_owner, WM_KEYDOWN, VK_F3);
    EXPECT_FALSE(takeCommand());
}

TEST_F(MenuBar, HiddenAndDestroyedBarsAreNotShown)
{
    std::atomic<int> changes { 0 };
    static std::atomic<int>* s_changes = &changes;
    velmora::platform::setMenuBarChangeListener([] { ++*s_changes; });

    // Made without SHCMBF_HIDESIPBUTTON, which is why the snapshot below reports the input-panel
    // button once the bar is visible.
    HWND hidden = createBar(SHCMBF_HMENU | SHCMBF_HIDDEN);
    ASSERT_NE(hidden, nullptr);
    // The window exists, but the device's bar is the visible one, so a hidden bar can be neither
    // seen nor pressed.
    EXPECT_FALSE(velmora::platform::deviceMenuBar());
    EXPECT_FALSE(velmora::platform::pressMenuBarButton(0));
    ShowWindow(hidden, SW_SHOW);
    ASSERT_TRUE(velmora::platform::deviceMenuBar());
    EXPECT_TRUE(velmora::platform::deviceMenuBar()->showsInputPanelButton());
    EXPECT_GE(changes.load(), 1);

    // Showing the bar has already raised the count, so the effect of the destruction is measured
    // from here.
    int before = changes;
    // A bar goes with its owner.
    DestroyWindow(m_owner);
    EXPECT_FALSE(IsWindow(hidden));
    EXPECT_EQ(SHFindMenuBar(m_owner), nullptr);
    EXPECT_FALSE(velmora::platform::deviceMenuBar());
    EXPECT_GT(changes.load(), before);
    // The counter is a local variable, so the listener must be gone before the test returns.
    velmora::platform::setMenuBarChangeListener(nullptr);
}

TEST(InputPanel, IsReportedOffBetweenTheStrips)
{
    velmora::test::TempDevice device;
    SIPINFO info {};
    info.cbSize = sizeof info;
    // Set on input so that the check below proves the call clears it and does not merely leave the
    // field alone.
    info.fdwFlags = SIPF_ON;
    ASSERT_TRUE(SipGetInfo(&info));
    EXPECT_EQ(info.fdwFlags & SIPF_ON, 0u);
    // The strips at the top and bottom are each 52 high, which leaves 52 to 748 of the 800 rows.
    EXPECT_EQ(info.rcVisibleDesktop.top, 52);
    EXPECT_EQ(info.rcVisibleDesktop.bottom, 800 - 52);
    EXPECT_EQ(info.rcVisibleDesktop.right, 480);

    info.cbSize = 48;
    EXPECT_FALSE(SipGetInfo(&info));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(SipGetInfo(nullptr));
}

TEST(ErrorText, SystemTextsForKnownCodesOnly)
{
    constexpr DWORD flags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
    wchar_t buffer[128];
    DWORD length = FormatMessageW(flags, nullptr, ERROR_RESOURCE_NAME_NOT_FOUND, 0, buffer, 128, nullptr);
    // The next line subtracts 2 from the length, which is unsigned and would wrap around for a
    // shorter text.
    ASSERT_GT(length, 2u);
    EXPECT_EQ(std::wstring(buffer, length).substr(length - 2), L"\r\n");
    // The returned length leaves out the terminating null, so it is also the index of that null.
    EXPECT_EQ(buffer[length], L'\0');

    EXPECT_EQ(FormatMessageW(flags, nullptr, 99999, 0, buffer, 128, nullptr), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MR_MID_NOT_FOUND));
    // Five characters cannot hold the text. The call fails with 0 instead of returning a shortened
    // text.
    EXPECT_EQ(FormatMessageW(flags, nullptr, ERROR_FILE_NOT_FOUND, 0, buffer, 5, nullptr), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_STRING, L"x", 0, 0, buffer, 128, nullptr), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

    LPWSTR allocated = nullptr;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the buffer argument is the address of a pointer that
    // receives the text, hence the cast. The size is then a minimum, so 0 is allowed. The caller
    // owns the result and releases it with LocalFree.
    length = FormatMessageW(flags | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr, ERROR_FILE_NOT_FOUND, 0,
        reinterpret_cast<LPWSTR>(&allocated), 0, nullptr);
    ASSERT_NE(allocated, nullptr);
    EXPECT_EQ(std::wstring(allocated).size(), length);
    LocalFree(allocated);
}

} // namespace

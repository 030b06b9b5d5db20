// The shell's menu bar: a window on the soft-key strip, owned by the window it serves, whose buttons come from a
// menu resource of a data library.
#include "platform/menubar.h"

#include "kernel/DataModule.h"
#include "platform/kernel.h"
#include "shell/MenuBarRegistry.h"
#include "shell/ResourceLibrary.h"
#include "shell/ShellMetrics.h"
#include "window/WindowSystem.h"

#include <cwchar>
#include <memory>
#include <mutex>
#include <string_view>

using velmora::platform::DataModule;
using velmora::platform::kSoftKeyStripHeight;
using velmora::platform::MenuBarButton;
using velmora::platform::MenuBarRegistry;
using velmora::platform::MenuBarSnapshot;
using velmora::platform::MenuResource;
using velmora::platform::ResourceLibrary;
using velmora::platform::WindowSystem;

namespace {

constexpr wchar_t kMenuBarClass[] = L"ShellMenuBar";
// A record with a flag outside this set is refused by SHCreateMenuBar, not served with the flag
// ignored.
constexpr DWORD kKnownFlags = SHCMBF_EMPTYBAR | SHCMBF_HIDDEN | SHCMBF_HIDESIPBUTTON | SHCMBF_COLORBK | SHCMBF_HMENU;
constexpr DWORD kKnownButtonFields = TBIF_TEXT | TBIF_STATE | TBIF_COMMAND | TBIF_BYINDEX;
constexpr size_t kSoftKeyCount = 2;
constexpr size_t kLongestButtonText = 256;

BOOL fail(DWORD error)
{
    SetLastError(error);
    return FALSE;
}

// The buttons of the bar the record asks for, or the error that refuses it.
DWORD loadButtons(const SHMENUBARINFO& info, std::vector<MenuBarButton>& buttons)
{
    // An empty bar needs no resource, so the module and the menu number in the record are not
    // looked at.
    if (info.dwFlags & SHCMBF_EMPTYBAR) return ERROR_SUCCESS;
    std::shared_ptr<const DataModule> module = DataModule::find(info.hInstRes);
    if (!module) return ERROR_RESOURCE_DATA_NOT_FOUND;
    ResourceLibrary library;
    // The view only borrows the module's bytes; the shared pointer above holds the module until
    // the function returns.
    std::string_view bytes(reinterpret_cast<const char*>(module->base()), module->size());
    if (DWORD error = ResourceLibrary::parse(bytes, library); error != ERROR_SUCCESS) return error;
    // The library format holds menus only, so a tool-bar resource is never found.
    if ((info.dwFlags & SHCMBF_HMENU) == 0) return ERROR_RESOURCE_TYPE_NOT_FOUND;
    const MenuResource* menu = library.findMenu(info.nToolBarId);
    if (menu == nullptr) return ERROR_RESOURCE_NAME_NOT_FOUND;
    // Each item becomes a button for one soft key, so a menu with a third item is refused as a
    // whole. The buttons are filled in only after the last check, so an error leaves the list as
    // it was.
    if (menu->items.size() > kSoftKeyCount) return ERROR_INVALID_DATA;
    for (const auto& item : menu->items)
        buttons.push_back({ item.command, item.text, TBSTATE_ENABLED });
    return ERROR_SUCCESS;
}

std::optional<MenuBarSnapshot> snapshotWithVisibility(HWND window)
{
    std::optional<MenuBarSnapshot> snapshot = MenuBarRegistry::instance().snapshot(window);
    if (snapshot) snapshot->visible = IsWindowVisible(window) != FALSE;
    return snapshot;
}

// Works on a snapshot, so no registry lock is held here. The command is posted rather than sent,
// so the pressing thread does not wait for the owner's window procedure. The result is false for
// an index past the last button, a button that is not pressable or a failed post.
bool press(const MenuBarSnapshot& bar, size_t index)
{
    if (index >= bar.buttons.size() || !bar.buttons[index].pressable()) return false;
    return PostMessageW(bar.owner, WM_COMMAND, bar.buttons[index].command, 0) != FALSE;
}

RECT stripRectangle()
{
    int width = GetSystemMetrics(SM_CXSCREEN);
    int height = GetSystemMetrics(SM_CYSCREEN);
    return { 0, height - kSoftKeyStripHeight, width, height };
}

// Checks the record and copies its text before the registry is locked, then tells the listener
// only if a button was really changed. The result is 1 for success and 0 for any refusal; a single
// unknown field in the mask refuses the whole record.
LRESULT setButtonInfo(HWND window, WPARAM key, LPARAM lParam)
{
    const auto* info = reinterpret_cast<const TBBUTTONINFOW*>(lParam);
    if (info == nullptr || info->cbSize != sizeof(TBBUTTONINFOW) || (info->dwMask & ~kKnownButtonFields)) return 0;
    std::wstring text;
    if (info->dwMask & TBIF_TEXT) {
        // Looking one character past the limit tells a text of exactly 256 characters, which is
        // accepted, from a longer one, which counts as 257 and is refused. A null text with
        // TBIF_TEXT set empties the button's text.
        size_t length = info->pszText ? wcsnlen(info->pszText, kLongestButtonText + 1) : 0;
        if (length > kLongestButtonText) return 0;
        text.assign(info->pszText ? info->pszText : L"", length);
    }
    if (MenuBarRegistry::instance().setButtonInfo(window, key, *info, std::move(text)) != ERROR_SUCCESS) return 0;
    MenuBarRegistry::instance().notify();
    return 1;
}

// A click on the bar presses the button under it; the buttons share the bar's width equally.
void pressAt(HWND window, LPARAM lParam)
{
    std::optional<MenuBarSnapshot> bar = MenuBarRegistry::instance().snapshot(window);
    RECT client {};
    if (!bar || bar->buttons.empty() || !GetClientRect(window, &client) || client.right <= 0) return;
    int x = GET_X_LPARAM(lParam);
    // The coordinate is signed and can lie outside the bar. A negative one would become a huge
    // number in the cast below.
    if (x < 0 || x >= client.right) return;
    // Multiplying before dividing keeps the shares even. On a bar 240 wide with two buttons, x =
    // 119 gives 238 / 240 = 0 and x = 120 gives 240 / 240 = 1. As x is below the width, the index
    // stays below the number of buttons.
    press(*bar, static_cast<size_t>(x) * bar->buttons.size() / static_cast<size_t>(client.right));
}

LRESULT CALLBACK menuBarProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case TB_SETBUTTONINFOW:
        return setButtonInfo(window, wParam, lParam);
    case WM_LBUTTONUP:
        pressAt(window, lParam);
        return 0;
    case WM_SETTINGCHANGE: {
        // The screen may have turned: stay on the soft-key strip.
        RECT strip = stripRectangle();
        MoveWindow(window, strip.left, strip.top, strip.right - strip.left, strip.bottom - strip.top, TRUE);
        return 0;
    }
    case WM_SHOWWINDOW: {
        LRESULT result = DefWindowProcW(window, message, wParam, lParam);
        MenuBarRegistry::instance().notify();
        return result;
    }
    case WM_DESTROY:
        // The record goes before the listener is told, so a listener that reads the bars again no
        // longer finds this one.
        MenuBarRegistry::instance().remove(window);
        MenuBarRegistry::instance().notify();
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

// The hardware soft keys: F1 and F2 reach their window as keys, and their press also works the device's menu bar.
class SoftKeyObserver : public velmora::platform::KeyObserver {
public:
    // Acts on the key going down only, so that its release does not press a second time. The
    // window that got the key is ignored: the newest visible bar is pressed, whichever window owns
    // it.
    void keyRouted(HWND, UINT message, UINT virtualKey) override
    {
        if (message != WM_KEYDOWN) return;
        if (virtualKey == VK_F1) velmora::platform::pressMenuBarButton(0);
        if (virtualKey == VK_F2) velmora::platform::pressMenuBarButton(1);
    }
};

// Registers the window class and the key observer once for the process. The lock keeps two threads
// that create their first bars together from registering twice. After a failure the flag stays
// false, so the next call tries again.
bool registerMenuBarClass()
{
    static std::mutex s_lock;
    static bool s_registered = false;
    std::lock_guard guard(s_lock);
    if (s_registered) return true;
    WNDCLASSW windowClass {};
    windowClass.lpfnWndProc = menuBarProcedure;
    windowClass.lpszClassName = kMenuBarClass;
    s_registered = RegisterClassW(&windowClass) != 0;
    if (s_registered) {
        // Never freed: the presentation's thread may route a key while the process ends.
        static auto* s_softKeys = new SoftKeyObserver;
        WindowSystem::setKeyObserver(s_softKeys);
    }
    return s_registered;
}

} // namespace

// Everything that can be refused is checked and the buttons are loaded before the window is
// created, so a refused record leaves no window behind. The record's hwndMB is written only on
// success.
BOOL SHCreateMenuBar(SHMENUBARINFO* info)
{
    if (info == nullptr || info->cbSize != sizeof(SHMENUBARINFO) || (info->dwFlags & ~kKnownFlags))
        return fail(ERROR_INVALID_PARAMETER);
    if (!IsWindow(info->hwndParent)) return fail(ERROR_INVALID_WINDOW_HANDLE);
    std::vector<MenuBarButton> buttons;
    if (DWORD error = loadButtons(*info, buttons); error != ERROR_SUCCESS) return fail(error);
    if (!registerMenuBarClass()) return FALSE;
    RECT strip = stripRectangle();
    DWORD style = WS_POPUP | ((info->dwFlags & SHCMBF_HIDDEN) ? 0 : WS_VISIBLE);
    // The bar never takes the focus from the window it serves.
    HWND bar = CreateWindowExW(WS_EX_NOACTIVATE, kMenuBarClass, L"", style, strip.left, strip.top,
        strip.right - strip.left, strip.bottom - strip.top, info->hwndParent, nullptr, nullptr, nullptr);
    if (bar == nullptr) return FALSE;
    MenuBarRegistry::instance().add(bar, info->hwndParent, info->dwFlags, std::move(buttons));
    // A notification sent while the window was being created found no record of it yet. This one
    // lets the listener see the bar with its buttons.
    MenuBarRegistry::instance().notify();
    info->hwndMB = bar;
    return TRUE;
}

HWND SHFindMenuBar(HWND owner)
{
    return owner ? MenuBarRegistry::instance().newestOwnedBy(owner) : nullptr;
}

namespace velmora::platform {

// Returns the newest bar that is visible. A bar may be destroyed between the listing and its
// snapshot; it then has no snapshot and is passed over.
std::optional<MenuBarSnapshot> deviceMenuBar()
{
    for (HWND window : MenuBarRegistry::instance().windows()) {
        std::optional<MenuBarSnapshot> snapshot = snapshotWithVisibility(window);
        if (snapshot && snapshot->visible) return snapshot;
    }
    return std::nullopt;
}

std::optional<MenuBarSnapshot> menuBarSnapshot(HWND bar)
{
    return snapshotWithVisibility(bar);
}

bool pressMenuBarButton(int index)
{
    std::optional<MenuBarSnapshot> bar = deviceMenuBar();
    // The sign is tested before the cast; press tests the upper bound.
    return bar && index >= 0 && press(*bar, static_cast<size_t>(index));
}

// Replaces the former listener; null ends the notifications. The listener runs on the thread that
// changed the bar.
void setMenuBarChangeListener(void (*listener)())
{
    MenuBarRegistry::instance().setListener(listener);
}

} // namespace velmora::platform

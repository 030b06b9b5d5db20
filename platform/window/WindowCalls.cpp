// Creating, destroying, showing and placing windows.
#include "platform/kernel.h"
#include "platform/window.h"
#include "window/Activation.h"
#include "window/CallSupport.h"
#include "window/MessagePump.h"
#include "window/Painting.h"
#include "window/PublishedWindows.h"
#include "window/WindowManager.h"
#include "window/WindowSystem.h"

#include <algorithm>

using namespace velmora::platform;

namespace {

// Bounds positions and extents alike to 1073741824, well inside the range of a LONG.
constexpr long long s_coordinateLimit = 1 << 30;

LONG clampCoordinate(long long value)
{
    return static_cast<LONG>(std::clamp(value, -s_coordinateLimit, s_coordinateLimit));
}

// A negative width or height becomes 0, so a request for -5 gives an empty extent instead of a
// right edge left of the left one.
LONG clampExtent(long long value)
{
    return static_cast<LONG>(std::clamp(value, 0LL, s_coordinateLimit));
}

// Position and extent are clamped separately before the far edges are derived: x 10, y 20, width
// 100, height 50 gives left 10, top 20, right 110, bottom 70.
RECT rectangle(long long x, long long y, long long width, long long height)
{
    LONG left = clampCoordinate(x);
    LONG top = clampCoordinate(y);
    return RECT { left, top, left + clampExtent(width), top + clampExtent(height) };
}

// CW_USEDEFAULT places a top-level window at the screen's origin with the screen's size.
RECT initialRectangle(int x, int y, int width, int height, bool child)
{
    // Only x is tested for the default; when it is set, the passed y is dropped as well.
    if (x == CW_USEDEFAULT) {
        x = 0;
        y = 0;
    }
    // Width alone decides here, and height is replaced with it. A given x is kept clear of: at x
    // 100 on a screen 1920 wide the width becomes 1820, so the right edge meets the screen's. A
    // child gets an empty size.
    if (width == CW_USEDEFAULT) {
        SIZE screen = screenSize();
        width = child ? 0 : screen.cx - x;
        height = child ? 0 : screen.cy - y;
    }
    return rectangle(x, y, width, height);
}

// Appends the window and then, depth first, its children, so a parent stands before its
// descendants. destroyTree relies on that order, walking the list forward for WM_DESTROY and
// backward for freeing. The caller holds the manager's lock; an unknown handle adds nothing.
void collectSubtree(const WindowManager& manager, HWND window, std::vector<HWND>& subtree)
{
    auto record = manager.find(window);
    if (!record) return;
    subtree.push_back(window);
    for (HWND child : record->children)
        collectSubtree(manager, child, subtree);
}

// Scans the whole table, since a record names its owner but the owner keeps no list. Windows
// already being destroyed are left out, because an outer call is working on them. The caller gets
// handles, which it can look up again after releasing the lock.
std::vector<HWND> ownedWindows(const WindowManager& manager, HWND owner)
{
    std::vector<HWND> owned;
    for (const auto& record : manager.windows()) {
        if (record->owner == owner && record->state != WindowState::Destroying) owned.push_back(record->handle);
    }
    return owned;
}

// Owned windows go first; then the window and its children get WM_DESTROY, parent before child, while all of
// them still exist; then they are freed, children first.
void destroyTree(WindowManager& manager, ThreadQueue& queue, HWND window)
{
    std::vector<HWND> owned;
    {
        auto held = manager.lock();
        owned = ownedWindows(manager, window);
    }
    // Runs without the lock, because destroying an owned window sends messages to window
    // procedures.
    for (HWND ownedWindow : owned)
        destroyTree(manager, queue, ownedWindow);

    std::vector<HWND> subtree;
    HWND lostCapture = nullptr;
    HWND lostFocus = nullptr;
    bool topLevel;
    {
        auto held = manager.lock();
        auto record = manager.find(window);
        // The procedures of the owned windows have run by now and may have destroyed this window
        // too, so it is looked up afresh.
        if (!record || record->state == WindowState::Destroying) return;
        collectSubtree(manager, window, subtree);
        // The whole subtree is marked before the first message goes out. A handler that calls
        // DestroyWindow on a member then gets TRUE at once instead of starting a second pass, and
        // CreateWindowExW refuses a marked window as parent.
        for (HWND member : subtree)
            manager.find(member)->state = WindowState::Destroying;
        // Clearing the flag on the root is enough to hide the subtree, as isVisible walks up
        // through the parents.
        record->style &= ~WS_VISIBLE;
        topLevel = record->isTopLevel();
        // Capture and focus are cleared under the lock, but the windows that lost them are told
        // only after it is released. Either may be a descendant, hence the isWithin test.
        if (queue.capture() != nullptr && manager.isWithin(queue.capture(), window)) {
            lostCapture = queue.capture();
            queue.setCapture(nullptr);
        }
        if (queue.focus() != nullptr && manager.isWithin(queue.focus(), window)) {
            lostFocus = queue.focus();
            queue.setFocus(nullptr);
        }
    }
    if (lostCapture != nullptr) sendIfWindow(lostCapture, WM_CAPTURECHANGED, 0, 0);
    if (lostFocus != nullptr) sendIfWindow(lostFocus, WM_KILLFOCUS, 0, 0);
    if (topLevel) Activation::withdraw(window);
    for (HWND member : subtree)
        sendIfWindow(member, WM_DESTROY, 0, 0);
    {
        // Handlers ran in between, so each member is looked up again and skipped if it is gone.
        auto held = manager.lock();
        for (auto member = subtree.rbegin(); member != subtree.rend(); ++member) {
            auto record = manager.find(*member);
            if (!record) continue;
            queue.killTimersOf(*member);
            queue.removeMessagesFor(*member);
            // Takes the handle out of the parent's list. This matters most for the root of the
            // subtree, whose own parent lives on and would otherwise keep a handle to a freed
            // window.
            if (record->isChild()) {
                if (auto parent = manager.find(record->parent)) std::erase(parent->children, *member);
            }
            // WindowClassTable::remove refuses a class while this count is above 0, so each freed
            // window must give its share back.
            record->windowClass->windowCount--;
            manager.remove(*member);
        }
    }
    if (topLevel) PublishedWindows::unpublish(window);
    WindowSystem::notifyWindowsChanged();
}

// showMessage: ShowWindow tells the window with WM_SHOWWINDOW first; SetWindowPos does not.
void setVisibility(HWND window, bool show, bool showMessage)
{
    // Sent before the style changes, so a handler still finds the old visibility. It may also
    // destroy the window, which is why the record is looked up afterwards.
    if (showMessage) sendIfWindow(window, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
    bool invalidated = false;
    {
        WindowManager& manager = WindowManager::instance();
        auto held = manager.lock();
        auto record = manager.find(window);
        if (!record) return;
        if (show) {
            record->style |= WS_VISIBLE;
            invalidated = Painting::invalidate(manager, *record, nullptr, true);
        } else {
            record->style &= ~WS_VISIBLE;
        }
    }
    if (invalidated) WindowSystem::notifyInvalidated(window);
    if (!show) Activation::withdraw(window);
    WindowSystem::notifyWindowsChanged();
}

// The minimizing commands count as hiding: such a window loses WS_VISIBLE just as with SW_HIDE.
bool hides(int command)
{
    return command == SW_HIDE || command == SW_SHOWMINIMIZED || command == SW_MINIMIZE || command == SW_SHOWMINNOACTIVE
        || command == SW_FORCEMINIMIZE;
}

// Commands in neither list, such as SW_SHOWNA and SW_SHOWNOACTIVATE, show the window without
// bringing it to the foreground.
bool activates(int command)
{
    return command == SW_SHOWNORMAL || command == SW_SHOWMAXIMIZED || command == SW_SHOW || command == SW_RESTORE
        || command == SW_SHOWDEFAULT;
}

// A top-level window that may take the foreground.
bool mayActivate(const WindowRecord& record)
{
    return record.isTopLevel() && (record.exStyle & WS_EX_NOACTIVATE) == 0 && record.state == WindowState::Alive;
}

} // namespace

// Builds the record and enters it in the table under one lock, then sends WM_CREATE without the
// lock. Only a window that survives this becomes Alive, hears its size and position, is published
// and, if asked for, shown. Null is returned if the window is refused or is destroyed by one of
// its own handlers on the way.
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
    int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID parameter)
{
    WindowManager& manager = WindowManager::instance();
    std::shared_ptr<ThreadQueue> queue = manager.currentQueue();
    HINSTANCE classInstance = moduleInstance(instance);
    auto record = std::make_shared<WindowRecord>();
    HWND handle;
    RECT place;
    {
        auto held = manager.lock();
        auto windowClass = manager.classes().find(className, classInstance);
        if (!windowClass) {
            SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
            return nullptr;
        }
        bool child = (style & WS_CHILD) != 0;
        if (child && parent == nullptr) {
            SetLastError(ERROR_TLW_WITH_WSCHILD);
            return nullptr;
        }
        std::shared_ptr<WindowRecord> parentRecord;
        if (parent != nullptr) {
            parentRecord = localWindow(manager, parent);
            if (!parentRecord) return nullptr;
            // A window's family lives on one thread, so destroying it never waits for another thread.
            if (parentRecord->threadId != queue->threadId() || parentRecord->state == WindowState::Destroying) {
                SetLastError(ERROR_ACCESS_DENIED);
                return nullptr;
            }
        }
        record->windowClass = windowClass;
        record->procedure = windowClass->procedure;
        // The window starts hidden even when WS_VISIBLE is asked for. With the flag already set,
        // ShowWindow at the end would see no change and skip WM_SHOWWINDOW. WM_CREATE still
        // carries the style as passed.
        record->style = style & ~WS_VISIBLE;
        record->exStyle = exStyle;
        record->title = windowName != nullptr ? windowName : L"";
        record->threadId = queue->threadId();
        record->instance = classInstance;
        record->extraBytes.assign(static_cast<size_t>(windowClass->windowExtraBytes), 0);
        record->rect = initialRectangle(x, y, width, height, child);
        // For a child the menu argument carries its id. A window without WS_CHILD takes the parent
        // argument as owner, raised to the top-level window above it, so an owner is not itself a
        // child.
        if (child) {
            record->parent = parent;
            record->id = reinterpret_cast<LONG_PTR>(menu);
        } else if (parentRecord) {
            record->owner = manager.topLevelOf(parent);
        }
        handle = manager.add(record);
        place = record->rect;
        windowClass->windowCount++;
        if (child) parentRecord->children.push_back(handle);
    }

    // The structure lists height before width and top before left. The values come from the stored
    // rectangle, so a handler sees the resolved place and not CW_USEDEFAULT.
    CREATESTRUCTW create { parameter, classInstance, menu, parent, place.bottom - place.top, place.right - place.left,
        place.top, place.left, static_cast<LONG>(style), windowName, className, exStyle };
    LRESULT created = MessagePump::send(handle, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create));
    bool exists;
    {
        auto held = manager.lock();
        // WM_CREATE may have destroyed the window: then the handle is gone or the state has moved
        // on. The local shared pointer keeps the record readable in both cases.
        exists = manager.find(handle) != nullptr && record->state == WindowState::Creating;
        if (exists && created != -1) record->state = WindowState::Alive;
    }
    if (!exists || created == -1) {
        // Destroying comes before SetLastError, so that calls made by the handlers of WM_DESTROY
        // cannot replace the error the caller reads.
        if (exists) DestroyWindow(handle);
        SetLastError(ERROR_CANCELLED);
        return nullptr;
    }
    sendIfWindow(handle, WM_SIZE, SIZE_RESTORED, MAKELPARAM(place.right - place.left, place.bottom - place.top));
    sendIfWindow(handle, WM_MOVE, 0, MAKELPARAM(place.left, place.top));
    publishWindow(handle);
    if (style & WS_VISIBLE) ShowWindow(handle, SW_SHOW);
    WindowSystem::notifyWindowsChanged();
    // The messages since WM_CREATE may have destroyed the window, so the handle is checked once
    // more.
    return IsWindow(handle) ? handle : nullptr;
}

// Only the thread that created the window may destroy it. A window already on its way out counts
// as success, which lets a WM_DESTROY handler call this again without harm.
BOOL DestroyWindow(HWND window)
{
    WindowManager& manager = WindowManager::instance();
    std::shared_ptr<ThreadQueue> queue = manager.currentQueue();
    {
        auto held = manager.lock();
        auto record = localWindow(manager, window);
        if (!record) return FALSE;
        if (record->threadId != queue->threadId()) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        if (record->state == WindowState::Destroying) return TRUE;
    }
    destroyTree(manager, *queue, window);
    return TRUE;
}

// The result is the earlier visibility, not success: FALSE also comes back when a hidden window
// was shown. Only the window's own flag is read, so a child under a hidden parent can count as
// visible.
BOOL ShowWindow(HWND window, int command)
{
    if (command < SW_HIDE || command > SW_FORCEMINIMIZE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    bool wasVisible;
    bool activatable;
    {
        WindowManager& manager = WindowManager::instance();
        auto held = manager.lock();
        auto record = localWindow(manager, window);
        if (!record) return FALSE;
        wasVisible = (record->style & WS_VISIBLE) != 0;
        activatable = mayActivate(*record);
    }
    bool show = !hides(command);
    // Nothing is sent when the visibility stays the same, yet SW_SHOW on a visible window still
    // goes on to bring it to the foreground.
    if (show != wasVisible) setVisibility(window, show, true);
    if (show && activates(command) && activatable) Activation::bringToForeground(window);
    return wasVisible ? TRUE : FALSE;
}

BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags)
{
    RECT place;
    bool moved;
    bool sized;
    bool invalidated = false;
    bool activatable;
    {
        WindowManager& manager = WindowManager::instance();
        auto held = manager.lock();
        auto record = localWindow(manager, window);
        if (!record) return FALSE;
        RECT before = record->rect;
        // With SWP_NOSIZE or SWP_NOMOVE the arguments are ignored and the present values are used
        // again.
        long long newWidth = (flags & SWP_NOSIZE) ? record->width() : width;
        long long newHeight = (flags & SWP_NOSIZE) ? record->height() : height;
        long long newLeft = (flags & SWP_NOMOVE) ? before.left : x;
        long long newTop = (flags & SWP_NOMOVE) ? before.top : y;
        place = rectangle(newLeft, newTop, newWidth, newHeight);
        record->rect = place;
        // Compares clamped results, not arguments. Going from 0, 0, 100, 50 to x 10 with the same
        // size sets moved but not sized, so WM_MOVE is sent and WM_SIZE is not.
        moved = place.left != before.left || place.top != before.top;
        sized = place.right - place.left != before.right - before.left
            || place.bottom - place.top != before.bottom - before.top;
        if ((moved || sized) && (flags & SWP_NOREDRAW) == 0)
            invalidated = Painting::invalidate(manager, *record, nullptr, true);
        activatable = mayActivate(*record);
    }
    // When both flags are given, hiding comes last and wins.
    if (flags & SWP_SHOWWINDOW) setVisibility(window, true, false);
    if (flags & SWP_HIDEWINDOW) setVisibility(window, false, false);
    if (moved) sendIfWindow(window, WM_MOVE, 0, MAKELPARAM(place.left, place.top));
    if (sized)
        sendIfWindow(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(place.right - place.left, place.bottom - place.top));
    if (invalidated) WindowSystem::notifyInvalidated(window);
    if ((flags & SWP_NOACTIVATE) == 0 && activatable && IsWindowVisible(window)) Activation::bringToForeground(window);
    if (moved || sized) WindowSystem::notifyWindowsChanged();
    return TRUE;
}

// A repaint of FALSE becomes SWP_NOREDRAW, which keeps SetWindowPos from invalidating the window;
// the foreground is left alone either way.
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint)
{
    UINT flags = SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0u : SWP_NOREDRAW);
    return SetWindowPos(window, nullptr, x, y, width, height, flags);
}

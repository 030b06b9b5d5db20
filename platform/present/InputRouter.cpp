/*
 * Turns stylus and key events into window messages for the window that should get them. Each event
 * looks up the main window afresh and returns false when there is none; true means the event was
 * dealt with, even if no window received it. The main window's thread supplies the capture and
 * focus that steer the choice. A press sets m_pressed, which moves and releases require, and
 * m_lastPoint goes along with key messages as their position.
 */
#include "present/InputRouter.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "present/MainWindow.h"
#include "present/ThreadInput.h"

namespace velmora::platform {

namespace {

// The key-message flags of the second parameter: a repeat count of 1, the key's previous state, the release.
constexpr LPARAM s_repeatCountOne = 1;
constexpr LPARAM s_previouslyDown = LPARAM{1} << 30;
constexpr LPARAM s_released = LPARAM{1} << 31;

// The right and bottom edges are outside, so two windows side by side never both claim a point on
// their border.
bool contains(const RECT& rect, POINT point)
{
    return point.x >= rect.left && point.x < rect.right && point.y >= rect.top && point.y < rect.bottom;
}

bool takesPointer(const WindowSnapshot& window, POINT point)
{
    return window.visible && contains(window.screenRect, point);
}

// Top-most first: windows kept on top, then the newer before the older.
std::vector<WindowSnapshot> stackingOrder(std::vector<WindowSnapshot> windows)
{
    // With B topmost, the list A, B, C is reversed to C, B, A and then partitioned to B, C, A. The
    // partition must be stable to keep newer windows before older ones within each group.
    std::reverse(windows.begin(), windows.end());
    std::stable_partition(windows.begin(), windows.end(),
                          [](const WindowSnapshot& window) { return (window.exStyle & WS_EX_TOPMOST) != 0; });
    return windows;
}

// The deepest visible child under the point, or the window itself.
WindowSnapshot deepestAt(WindowSnapshot window, POINT point)
{
    for (;;) {
        std::vector<WindowSnapshot> children = WindowSystem::childrenOf(window.handle);
        // Searches from the back, so where siblings overlap the last one in the list wins.
        auto hit = std::find_if(children.rbegin(), children.rend(),
                                [point](const WindowSnapshot& child) { return takesPointer(child, point); });
        if (hit == children.rend()) return window;
        window = *hit;
    }
}

}  // namespace

std::optional<WindowSnapshot> InputRouter::pointerTarget(const WindowSnapshot& main, POINT point)
{
    // Capture comes before any search by position, so the capturing window gets the stylus even
    // outside its area, and the disabled test below does not apply to it.
    if (HWND capture = ThreadInput::of(main.threadId).capture) return WindowSystem::window(capture);
    for (const WindowSnapshot& window : stackingOrder(WindowSystem::topLevelWindows())) {
        if (!takesPointer(window, point)) continue;
        WindowSnapshot target = deepestAt(window, point);
        // A disabled window swallows the stylus.
        if (target.style & WS_DISABLED) return std::nullopt;
        return target;
    }
    return std::nullopt;
}

HWND InputRouter::keyTarget(const WindowSnapshot& main)
{
    HWND focus = ThreadInput::of(main.threadId).focus;
    // A focus window that no longer exists falls back to the main window, so the key still has a
    // receiver.
    return focus != nullptr && WindowSystem::window(focus) ? focus : main.handle;
}

// Needs an earlier press on the same window, whose class must ask for double clicks, close in both
// time and place. Across the tick wrap, 0xFFFFFFF0 to 0x10 counts as 32 ms. Half the system's
// width and height is allowed to either side.
bool InputRouter::isDoubleClick(const WindowSnapshot& target, POINT point, DWORD time) const
{
    if (!m_lastClick || m_lastClick->window != target.handle || (target.classStyle & CS_DBLCLKS) == 0) return false;
    // The tick count wraps: the unsigned difference is the time between the presses.
    if (time - m_lastClick->time > s_doubleClickTime) return false;
    return std::abs(point.x - m_lastClick->point.x) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
           std::abs(point.y - m_lastClick->point.y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;
}

void InputRouter::postPointer(const WindowSnapshot& target, UINT message, WPARAM keys, POINT point)
{
    LONG x = point.x - target.screenRect.left;
    LONG y = point.y - target.screenRect.top;
    // Under capture the point can lie left of or above the window, so coordinates are packed as
    // signed 16-bit values: -5 becomes 0xFFFB, which the receiver reads back as -5.
    LPARAM position = MAKELPARAM(static_cast<WORD>(static_cast<SHORT>(x)), static_cast<WORD>(static_cast<SHORT>(y)));
    WindowSystem::postInput(target.handle, message, keys, position, point);
}

bool InputRouter::stylusDown(POINT point, DWORD time)
{
    std::optional<WindowSnapshot> main = MainWindow::find();
    if (!main) return false;
    m_pressed = true;
    m_lastPoint = point;
    std::optional<WindowSnapshot> target = pointerTarget(*main, point);
    if (!target) {
        // A press that reaches no window also breaks the pair, so the next press cannot count as a
        // double click with an older one.
        m_lastClick.reset();
        return true;
    }
    if (isDoubleClick(*target, point, time)) {
        // A third press starts over with a single click.
        m_lastClick.reset();
        postPointer(*target, WM_LBUTTONDBLCLK, MK_LBUTTON, point);
        return true;
    }
    m_lastClick = Click{target->handle, point, time};
    postPointer(*target, WM_LBUTTONDOWN, MK_LBUTTON, point);
    return true;
}

bool InputRouter::stylusMove(POINT point)
{
    std::optional<WindowSnapshot> main = MainWindow::find();
    if (!main) return false;
    if (!m_pressed) return true;
    m_lastPoint = point;
    // The target is looked up again for every move, so without capture a drag passes from window
    // to window.
    if (std::optional<WindowSnapshot> target = pointerTarget(*main, point))
        postPointer(*target, WM_MOUSEMOVE, MK_LBUTTON, point);
    return true;
}

bool InputRouter::stylusUp(POINT point)
{
    std::optional<WindowSnapshot> main = MainWindow::find();
    if (!main) return false;
    if (!m_pressed) return true;
    // Cleared before the target is sought, so the press ends even when no window takes the
    // release.
    m_pressed = false;
    m_lastPoint = point;
    if (std::optional<WindowSnapshot> target = pointerTarget(*main, point)) postPointer(*target, WM_LBUTTONUP, 0, point);
    return true;
}

void InputRouter::postKey(const WindowSnapshot& main, UINT message, UINT virtualKey, LPARAM flags) const
{
    // Chosen once, so the message and the notification name the same window even if the focus
    // changes in between.
    HWND target = keyTarget(main);
    WindowSystem::postInput(target, message, virtualKey, flags, m_lastPoint);
    WindowSystem::notifyKeyRouted(target, message, virtualKey);
}

bool InputRouter::keyDown(UINT virtualKey, bool repeat)
{
    std::optional<WindowSnapshot> main = MainWindow::find();
    if (!main) return false;
    // A first press carries 0x00000001, a repeat 0x40000001.
    postKey(*main, WM_KEYDOWN, virtualKey, s_repeatCountOne | (repeat ? s_previouslyDown : 0));
    return true;
}

bool InputRouter::keyUp(UINT virtualKey)
{
    std::optional<WindowSnapshot> main = MainWindow::find();
    if (!main) return false;
    // A release reports the key as previously down, which gives 0xC0000001 in the low 32 bits.
    postKey(*main, WM_KEYUP, virtualKey, s_repeatCountOne | s_previouslyDown | s_released);
    return true;
}

bool InputRouter::character(wchar_t unit)
{
    std::optional<WindowSnapshot> main = MainWindow::find();
    if (!main) return false;
    // Posts WM_CHAR directly, with no key-down or key-up message around it.
    WindowSystem::postInput(keyTarget(*main), WM_CHAR, static_cast<WPARAM>(unit), s_repeatCountOne,
                            m_lastPoint);
    return true;
}

}  // namespace velmora::platform

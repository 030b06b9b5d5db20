/*
 * Turns pointer and key events into posted window messages. A pointer event first finds its target
 * window, then gets client coordinates, a message and the button state; a key or character goes to
 * the window that keyTarget picks. s_mutex guards the last press and the button state, while the
 * window lock is held just for lookups. Where both are held, s_mutex is taken first, so code that
 * holds the window lock must not wait for s_mutex.
 */
#include "window/InputRouter.h"

#include "platform/kernel.h"
#include "window/WindowManager.h"
#include "window/WindowSystem.h"

#include <cstdlib>

namespace velmora::platform {

std::mutex InputRouter::s_mutex;
InputRouter::Press InputRouter::s_lastPress;
bool InputRouter::s_pressed = false;

namespace {

bool takesPointer(const WindowManager& manager, const WindowRecord& record, POINT screenPoint)
{
    if (record.state != WindowState::Alive || (record.style & WS_DISABLED) || !manager.isVisible(record)) return false;
    POINT origin = manager.screenOrigin(record);
    // The right and bottom edges are outside: a window at x 10 with width 100 takes 10 through
    // 109.
    return screenPoint.x >= origin.x && screenPoint.y >= origin.y && screenPoint.x < origin.x + record.width()
        && screenPoint.y < origin.y + record.height();
}

} // namespace

bool InputRouter::pointer(PointerAction action, POINT screenPoint)
{
    HWND target = pointerTarget(screenPoint);
    if (target == nullptr) return false;
    POINT client = screenPoint;
    ScreenToClient(target, &client);
    DWORD now = GetTickCount();
    UINT message = WM_MOUSEMOVE;
    WPARAM keys = 0;
    {
        std::lock_guard<std::mutex> held(s_mutex);
        if (action == PointerAction::Down) {
            message = isDoubleClick(target, screenPoint, now) ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN;
            // The press remembers whether it became a double click, so a third quick press starts
            // over as WM_LBUTTONDOWN.
            s_lastPress = Press { target, now, screenPoint, message == WM_LBUTTONDBLCLK };
            s_pressed = true;
        } else if (action == PointerAction::Up) {
            message = WM_LBUTTONUP;
            s_pressed = false;
        }
        // Read after the update above, so a press carries MK_LBUTTON and its release does not.
        if (s_pressed) keys = MK_LBUTTON;
    }
    return WindowSystem::postInput(target, message, keys, MAKELPARAM(client.x, client.y), screenPoint);
}

bool InputRouter::key(HWND topLevel, UINT virtualKey, bool down)
{
    HWND target = keyTarget(topLevel);
    if (target == nullptr) return false;
    // Repeat count 1; a release also carries the previous-state and transition bits.
    LPARAM flags = down ? 1 : static_cast<LPARAM>(0xC0000001u);
    UINT message = down ? WM_KEYDOWN : WM_KEYUP;
    if (!WindowSystem::postInput(target, message, virtualKey, flags, pointerPosition())) return false;
    WindowSystem::notifyKeyRouted(target, message, virtualKey);
    return true;
}

bool InputRouter::character(HWND topLevel, wchar_t character)
{
    HWND target = keyTarget(topLevel);
    if (target == nullptr) return false;
    POINT position = pointerPosition();
    auto codePoint = static_cast<char32_t>(character);
    // Beyond 16 bits the character becomes a surrogate pair in two messages. For 0x1F600 the
    // remainder is 0xF600, whose upper bits 0x3D give 0xD83D and lower ten bits 0x200 give 0xDE00.
    if (codePoint < 0x10000) return WindowSystem::postInput(target, WM_CHAR, codePoint, 1, position);
    codePoint -= 0x10000;
    return WindowSystem::postInput(target, WM_CHAR, 0xD800 + (codePoint >> 10), 1, position)
        && WindowSystem::postInput(target, WM_CHAR, 0xDC00 + (codePoint & 0x3FF), 1, position);
}

HWND InputRouter::pointerTarget(POINT screenPoint)
{
    WindowManager& manager = WindowManager::instance();
    auto held = manager.lock();
    for (const auto& queue : manager.queues()) {
        // A capture wins wherever the point lies, but only while its window can still be found.
        if (manager.find(queue->capture())) return queue->capture();
    }
    // The newest window is on top, among top-level windows and among the children of each.
    std::shared_ptr<WindowRecord> target;
    for (const auto& record : manager.windows()) {
        if (record->isTopLevel() && takesPointer(manager, *record, screenPoint)) target = record;
    }
    // Goes down one level per round until no child takes the point; the last window reached is the
    // target.
    while (target) {
        std::shared_ptr<WindowRecord> child;
        for (HWND handle : target->children) {
            auto candidate = manager.find(handle);
            if (candidate && takesPointer(manager, *candidate, screenPoint)) child = candidate;
        }
        if (!child) break;
        target = child;
    }
    return target ? target->handle : nullptr;
}

HWND InputRouter::keyTarget(HWND topLevel)
{
    WindowManager& manager = WindowManager::instance();
    auto held = manager.lock();
    auto record = manager.find(topLevel);
    if (!record || record->state != WindowState::Alive) return nullptr;
    auto queue = manager.queueOf(record->threadId);
    HWND focus = queue ? queue->focus() : nullptr;
    // A focus outside the given top-level window is passed over, so the key stays within that
    // window.
    return focus != nullptr && manager.isWithin(focus, topLevel) ? focus : topLevel;
}

POINT InputRouter::pointerPosition()
{
    WindowManager& manager = WindowManager::instance();
    auto held = manager.lock();
    return manager.pointerPosition();
}

bool InputRouter::isDoubleClick(HWND window, POINT screenPoint, DWORD time)
{
    const Press& last = s_lastPress;
    // The unsigned difference survives a tick count that wraps: from 0xFFFFFF00 to 0x64 is 0x164,
    // or 356 ms, still within 500.
    if (last.window != window || last.doubleClick || time - last.time > s_doubleClickTime) return false;
    // The box is centred on the first press, so half its size is allowed on each side.
    if (std::abs(screenPoint.x - last.point.x) > GetSystemMetrics(SM_CXDOUBLECLK) / 2
        || std::abs(screenPoint.y - last.point.y) > GetSystemMetrics(SM_CYDOUBLECLK) / 2)
        return false;
    WindowManager& manager = WindowManager::instance();
    auto held = manager.lock();
    auto record = manager.find(window);
    return record && (record->windowClass->style & CS_DBLCLKS) != 0;
}

} // namespace velmora::platform

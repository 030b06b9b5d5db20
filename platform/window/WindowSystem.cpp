/*
 * Answers questions about this process's windows and carries input and notices between them and
 * the outside. Queries copy window records into plain snapshots under the manager's lock, so a
 * caller can use the result without holding it. Input travels the other way: a message is
 * classified by its QS_ kind and put into the queue of the window's thread. Observers and the
 * paint context provider sit in process-wide atomics that may be null, and they are called
 * directly on the notifying thread.
 */
#include "window/WindowSystem.h"

#include "platform/kernel.h"
#include "window/WindowManager.h"

#include <atomic>

namespace velmora::platform {

namespace {

std::atomic<WindowObserver*> s_observer { nullptr };
std::atomic<KeyObserver*> s_keyObserver { nullptr };
std::atomic<WindowSystem::PaintContextProvider> s_paintContextProvider { nullptr };

// WM_MOUSEMOVE has the same value as WM_MOUSEFIRST, so it must be tested before the mouse range,
// or moves would count as buttons. WM_LBUTTONDOWN, one higher, fails that test and yields
// QS_MOUSEBUTTON.
UINT inputKind(UINT message)
{
    if (message >= WM_KEYFIRST && message <= WM_KEYLAST) return QS_KEY;
    if (message == WM_MOUSEMOVE) return QS_MOUSEMOVE;
    if (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) return QS_MOUSEBUTTON;
    return QS_POSTMESSAGE;
}

// The caller must hold the lock, since origin and visibility depend on ancestor records as well.
WindowSnapshot snapshot(const WindowManager& manager, const WindowRecord& record)
{
    WindowSnapshot result;
    result.handle = record.handle;
    result.className = record.windowClass->name;
    result.title = record.title;
    POINT origin = manager.screenOrigin(record);
    // Only the size comes from the record's own rectangle: with rect (10, 20, 110, 70) and a
    // screen origin of (15, 46) the result is (15, 46, 115, 96).
    result.screenRect = RECT { origin.x, origin.y, origin.x + record.width(), origin.y + record.height() };
    result.style = record.style;
    result.exStyle = record.exStyle;
    result.classStyle = record.windowClass->style;
    result.threadId = record.threadId;
    result.visible = manager.isVisible(record);
    result.waitsForPaint = !record.update.empty;
    return result;
}

} // namespace

void WindowSystem::setObserver(WindowObserver* observer)
{
    s_observer.store(observer);
}

void WindowSystem::setKeyObserver(KeyObserver* observer)
{
    s_keyObserver.store(observer);
}

std::vector<WindowSnapshot> WindowSystem::topLevelWindows()
{
    WindowManager& manager = WindowManager::instance();
    auto held = manager.lock();
    std::vector<WindowSnapshot> found;
    for (const auto& record : manager.windows()) {
        // Windows still being created or already being destroyed are left out here and in
        // childrenOf; window() reports them in any state.
        if (record->isTopLevel() && record->state == WindowState::Alive) found.push_back(snapshot(manager, *record));
    }
    return found;
}

std::vector<WindowSnapshot> WindowSystem::childrenOf(HWND window)
{
    WindowManager& manager = WindowManager::instance();
    auto held = manager.lock();
    std::vector<WindowSnapshot> found;
    auto record = manager.find(window);
    if (!record) return found;
    for (HWND child : record->children) {
        auto childRecord = manager.find(child);
        if (childRecord && childRecord->state == WindowState::Alive) found.push_back(snapshot(manager, *childRecord));
    }
    return found;
}

std::optional<WindowSnapshot> WindowSystem::window(HWND window)
{
    WindowManager& manager = WindowManager::instance();
    auto held = manager.lock();
    auto record = manager.find(window);
    if (!record) return std::nullopt;
    return snapshot(manager, *record);
}

bool WindowSystem::postInput(HWND window, UINT message, WPARAM wParam, LPARAM lParam, POINT point)
{
    WindowManager& manager = WindowManager::instance();
    // Held until the message is queued, so the window cannot be removed between the lookup and the
    // post.
    auto held = manager.lock();
    auto record = manager.find(window);
    std::shared_ptr<ThreadQueue> queue = record ? manager.queueOf(record->threadId) : nullptr;
    if (!queue) return false;
    UINT kind = inputKind(message);
    // QS_MOUSE covers both moves and buttons; keys leave the last pointer position as it was.
    if (kind & QS_MOUSE) manager.setPointerPosition(point);
    MSG input { window, message, wParam, lParam, GetTickCount(), point };
    queue->post(input, kind);
    return true;
}

void WindowSystem::setPaintContextProvider(PaintContextProvider provider)
{
    s_paintContextProvider.store(provider);
}

void WindowSystem::notifyInvalidated(HWND window)
{
    // Loaded once, so the null test and the call use the same pointer even if another thread
    // replaces it meanwhile.
    if (WindowObserver* observer = s_observer.load()) observer->windowInvalidated(window);
}

void WindowSystem::notifyPainted(HWND window)
{
    if (WindowObserver* observer = s_observer.load()) observer->windowPainted(window);
}

void WindowSystem::notifyWindowsChanged()
{
    if (WindowObserver* observer = s_observer.load()) observer->windowsChanged();
}

void WindowSystem::notifyKeyRouted(HWND target, UINT message, UINT virtualKey)
{
    if (KeyObserver* observer = s_keyObserver.load()) observer->keyRouted(target, message, virtualKey);
}

HDC WindowSystem::paintContext(HWND window)
{
    if (PaintContextProvider provider = s_paintContextProvider.load()) return provider(window);
    return reinterpret_cast<HDC>(window);
}

} // namespace velmora::platform

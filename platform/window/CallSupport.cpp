/*
 * Holds the steps the window calls have in common: finding a window of this process, copying text
 * out, publishing a top-level window and sending to one that may be gone.
 */
#include "window/CallSupport.h"

#include "platform/kernel.h"
#include "window/MessagePump.h"
#include "window/PublishedWindows.h"

#include <algorithm>

namespace velmora::platform {

std::shared_ptr<WindowRecord> localWindow(WindowManager& manager, HWND window)
{
    if (auto record = manager.find(window)) return record;
    // Only a published window of another process counts as existing but out of reach; other
    // handles are reported as invalid.
    bool remote = window != nullptr && !WindowManager::isLocal(window) && PublishedWindows::find(window).has_value();
    SetLastError(remote ? ERROR_ACCESS_DENIED : ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
}

int copyText(std::wstring_view text, LPWSTR buffer, int capacity)
{
    if (buffer == nullptr || capacity <= 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // One place is kept for the terminator: with capacity 5, "Window" is cut to "Wind" and the
    // result is 4.
    size_t copied = std::min(text.size(), static_cast<size_t>(capacity - 1));
    std::copy_n(text.begin(), copied, buffer);
    buffer[copied] = L'\0';
    return static_cast<int>(copied);
}

HINSTANCE moduleInstance(HINSTANCE instance)
{
    return instance != nullptr ? instance : GetModuleHandleW(nullptr);
}

// Copies the record's data under the lock and publishes the copy after releasing it. Child windows
// and windows not fully alive are passed over.
void publishWindow(HWND window)
{
    PublishedWindow published;
    {
        WindowManager& manager = WindowManager::instance();
        auto held = manager.lock();
        auto record = manager.find(window);
        if (!record || !record->isTopLevel() || record->state != WindowState::Alive) return;
        published.handle = window;
        published.owner = ProcessIdentity::own();
        published.threadId = record->threadId;
        published.className = record->windowClass->name;
        published.title = record->title;
    }
    PublishedWindows::publish(published);
}

LRESULT sendIfWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    {
        WindowManager& manager = WindowManager::instance();
        auto held = manager.lock();
        if (!manager.find(window)) return 0;
    }
    // Sent after the lock is released, as a handler such as DefWindowProcW takes it itself.
    return MessagePump::send(window, message, wParam, lParam);
}

} // namespace velmora::platform

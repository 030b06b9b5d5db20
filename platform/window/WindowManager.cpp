/*
 * Holds the process's windows by handle and its message queues by thread id. A thread gets its
 * queue on first use through currentQueue, and a thread-local binding calls threadEnded when the
 * thread ends, which drops its remaining windows and its queue. Handles carry the process id, so
 * isLocal can tell a window's home without a lookup. Lookups and walks up the parent chain take no
 * lock themselves; callers hold the one from lock while using them.
 */
#include "window/WindowManager.h"

#include "kernel/WakeToken.h"
#include "platform/kernel.h"
#include "window/ForegroundRecord.h"
#include "window/PublishedWindows.h"
#include "window/WindowSystem.h"

#include <random>
#include <unistd.h>

namespace velmora::platform {

// Ends the thread's part of the window system when the thread ends.
struct QueueBinding {
    std::shared_ptr<ThreadQueue> queue;

    ~QueueBinding()
    {
        if (queue) WindowManager::instance().threadEnded(queue);
    }
};

namespace {

thread_local QueueBinding t_binding;

} // namespace

WindowManager& WindowManager::instance()
{
    // Never destroyed: threads may still use it while the process exits.
    static WindowManager* s_instance = new WindowManager();
    return *s_instance;
}

WindowManager::WindowManager()
{
    // A random start keeps a stale handle of an ended process from naming a window of a later one with its pid.
    std::random_device random;
    // The start lies between 1 and 0x3FFFFFFF, so the first handle's low half is not 0.
    m_nextSequence = 1 + random() % 0x3FFFFFFFu;
}

std::shared_ptr<ThreadQueue> WindowManager::currentQueue()
{
    // The pointer belongs to this thread alone, so later calls need no lock.
    if (t_binding.queue) return t_binding.queue;
    auto queue = std::make_shared<ThreadQueue>(GetCurrentThreadId(), WakeToken::forCurrentThread());
    {
        auto held = lock();
        m_queues[queue->threadId()] = queue;
    }
    t_binding.queue = queue;
    return queue;
}

std::shared_ptr<WindowRecord> WindowManager::find(HWND window) const
{
    auto found = m_windows.find(window);
    return found == m_windows.end() ? nullptr : found->second;
}

HWND WindowManager::add(const std::shared_ptr<WindowRecord>& record)
{
    ULONG_PTR process = static_cast<ULONG_PTR>(getpid());
    HWND handle;
    do {
        // Process id in the high half, sequence in the low: process 0x1234 with sequence 5 gives
        // 0x123400000005. The loop passes over handles still in use.
        handle = reinterpret_cast<HWND>((process << 32) | m_nextSequence++);
    } while (m_windows.count(handle) != 0);
    record->handle = handle;
    m_windows[handle] = record;
    return handle;
}

void WindowManager::remove(HWND window)
{
    m_windows.erase(window);
}

std::vector<std::shared_ptr<WindowRecord>> WindowManager::windows() const
{
    // A copy, so the caller can change the table while going through the list.
    std::vector<std::shared_ptr<WindowRecord>> all;
    all.reserve(m_windows.size());
    for (const auto& [handle, record] : m_windows)
        all.push_back(record);
    return all;
}

std::shared_ptr<ThreadQueue> WindowManager::queueOf(DWORD threadId) const
{
    auto found = m_queues.find(threadId);
    return found == m_queues.end() ? nullptr : found->second;
}

std::vector<std::shared_ptr<ThreadQueue>> WindowManager::queues() const
{
    std::vector<std::shared_ptr<ThreadQueue>> all;
    for (const auto& [threadId, queue] : m_queues)
        all.push_back(queue);
    return all;
}

std::shared_ptr<WindowRecord> WindowManager::windowToPaint(DWORD threadId, const MessageFilter& filter) const
{
    if (!filter.matchesMessage(WM_PAINT)) return nullptr;
    for (const auto& [handle, record] : m_windows) {
        if (record->threadId != threadId || record->state != WindowState::Alive || record->update.empty) continue;
        if (filter.matchesWindow(handle) && isVisible(*record)) return record;
    }
    return nullptr;
}

// A window is visible only if it and each parent up to the top-level window have WS_VISIBLE. A
// parent missing from the table ends the walk with false.
bool WindowManager::isVisible(const WindowRecord& record) const
{
    for (const WindowRecord* current = &record; current != nullptr;) {
        if ((current->style & WS_VISIBLE) == 0) return false;
        if (!current->isChild()) return true;
        auto parent = find(current->parent);
        // The table still owns the parent after the local pointer goes, so the raw pointer holds
        // as long as the lock does.
        current = parent.get();
    }
    return false;
}

// A window counts as within itself. Owners are not followed, only parents.
bool WindowManager::isWithin(HWND window, HWND ancestor) const
{
    for (auto current = find(window); current; current = current->isChild() ? find(current->parent) : nullptr) {
        if (current->handle == ancestor) return true;
    }
    return false;
}

HWND WindowManager::topLevelOf(HWND window) const
{
    auto current = find(window);
    while (current && current->isChild()) {
        auto parent = find(current->parent);
        if (!parent) break;
        current = parent;
    }
    return current ? current->handle : nullptr;
}

// Adds up the positions along the parent chain: a child at 10, 10 in a top-level window at 100, 50
// has its origin at 110, 60.
POINT WindowManager::screenOrigin(const WindowRecord& record) const
{
    POINT origin { record.rect.left, record.rect.top };
    for (auto parent = record.isChild() ? find(record.parent) : nullptr; parent;
         parent = parent->isChild() ? find(parent->parent) : nullptr) {
        origin.x += parent->rect.left;
        origin.y += parent->rect.top;
    }
    return origin;
}

DWORD WindowManager::processOf(HWND window)
{
    return static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(window) >> 32);
}

bool WindowManager::isLocal(HWND window)
{
    return processOf(window) == static_cast<DWORD>(getpid());
}

// Frees what the thread left behind without sending WM_DESTROY, since its procedures can no longer
// run there.
void WindowManager::threadEnded(const std::shared_ptr<ThreadQueue>& queue)
{
    std::vector<HWND> published;
    {
        auto held = lock();
        for (auto entry = m_windows.begin(); entry != m_windows.end();) {
            const auto& record = entry->second;
            if (record->threadId != queue->threadId()) {
                ++entry;
                continue;
            }
            // The record is a reference into the entry, so it must be used up before the erase.
            if (record->isTopLevel()) published.push_back(record->handle);
            record->windowClass->windowCount--;
            entry = m_windows.erase(entry);
        }
        queue->end();
        auto registered = m_queues.find(queue->threadId());
        // The entry is dropped only if it is still this queue, so a queue registered later under
        // the same thread id stays.
        if (registered != m_queues.end() && registered->second == queue) m_queues.erase(registered);
    }
    for (HWND window : published) {
        PublishedWindows::unpublish(window);
        ForegroundRecord::forget(window);
    }
    if (!published.empty()) WindowSystem::notifyWindowsChanged();
}

} // namespace velmora::platform

// Posting, sending, retrieving, translating and dispatching messages, and waiting for them beside kernel objects.
#include "kernel/WaitCore.h"
#include "kernel/WakeToken.h"
#include "platform/kernel.h"
#include "platform/window.h"
#include "window/CallSupport.h"
#include "window/KeyTranslation.h"
#include "window/MessagePump.h"
#include "window/ProcessChannel.h"
#include "window/PublishedWindows.h"
#include "window/WindowManager.h"

#include <algorithm>
#include <chrono>
#include <unistd.h>

using namespace velmora::platform;

namespace {

// Hands the message to the owning process as a request; on failure the last error tells why, so
// callers need only pass on the result.
bool postToOtherProcess(const PublishedWindow& target, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto folder = PublishedWindows::folder();
    if (!folder) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    RemoteRequest request;
    request.kind = RemoteRequestKind::Post;
    request.window = reinterpret_cast<std::uint64_t>(target.handle);
    request.message = message;
    request.wParam = wParam;
    request.lParam = lParam;
    DWORD error = ProcessChannel::send(*folder, target.owner.processId, request);
    if (error == ERROR_SUCCESS) return true;
    SetLastError(error);
    return false;
}

BOOL broadcast(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Handles are collected under the lock and posted to after its release, because
    // MessagePump::post takes the same non-recursive mutex.
    std::vector<HWND> local;
    {
        WindowManager& manager = WindowManager::instance();
        auto held = manager.lock();
        for (const auto& record : manager.windows()) {
            if (record->isTopLevel() && record->state == WindowState::Alive) local.push_back(record->handle);
        }
    }
    // Single failures are ignored: a window that goes away between the two steps just misses the
    // message, and the broadcast still returns TRUE.
    for (HWND window : local)
        MessagePump::post(window, message, wParam, lParam, QS_POSTMESSAGE);
    for (const PublishedWindow& published : PublishedWindows::others())
        postToOtherProcess(published, message, wParam, lParam);
    return TRUE;
}

// Input of the wake mask: waiting with MWMO_INPUTAVAILABLE, else arrived since the thread last looked. Lock held.
bool inputReady(const WindowManager& manager, const ThreadQueue& queue, DWORD wakeMask, DWORD flags)
{
    auto now = std::chrono::steady_clock::now();
    UINT bits = queue.newBits(now);
    if (flags & MWMO_INPUTAVAILABLE) {
        bits = queue.waitingBits(now);
        // A pending paint is derived from the windows' state, so it is added to the queue's own
        // bits here.
        if (manager.windowToPaint(queue.threadId(), MessageFilter {})) bits |= QS_PAINT;
    }
    return (bits & wakeMask) != 0;
}

// Rounds up, so 2.3 ms left becomes 3; rounding down would wake too early and spin on waits of 0
// ms. A moment already past gives 0, and the upper limit stays one below INFINITE so that a
// distant deadline does not turn into an endless wait.
DWORD millisecondsUntil(std::chrono::steady_clock::time_point when)
{
    auto left = std::chrono::ceil<std::chrono::milliseconds>(when - std::chrono::steady_clock::now()).count();
    return static_cast<DWORD>(std::clamp<long long>(left, 0, INFINITE - 1));
}

} // namespace

BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Without a window this is a message to the calling thread itself. The other cases are tried
    // from the special handle to local windows and last to those other processes publish.
    if (window == nullptr) return PostThreadMessageW(GetCurrentThreadId(), message, wParam, lParam);
    if (window == HWND_BROADCAST) return broadcast(message, wParam, lParam);
    if (WindowManager::isLocal(window)) return MessagePump::post(window, message, wParam, lParam, QS_POSTMESSAGE);
    auto published = PublishedWindows::find(window);
    if (!published) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return postToOtherProcess(*published, message, wParam, lParam) ? TRUE : FALSE;
}

BOOL PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam)
{
    WindowManager& manager = WindowManager::instance();
    // The result is dropped. The call has to come before the lookup below, which answers
    // ERROR_INVALID_THREAD_ID for a thread without a queue.
    if (threadId == GetCurrentThreadId()) manager.currentQueue();
    auto held = manager.lock();
    auto queue = manager.queueOf(threadId);
    if (!queue) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return FALSE;
    }
    MessagePump::postToQueue(*queue, nullptr, message, wParam, lParam, QS_POSTMESSAGE);
    return TRUE;
}

LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (window == HWND_BROADCAST) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return 0;
    }
    if (window != nullptr && !WindowManager::isLocal(window)) {
        // Pointers cannot cross into another process and no system call needs an answer from one.
        SetLastError(PublishedWindows::find(window) ? ERROR_NOT_SUPPORTED : ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return MessagePump::send(window, message, wParam, lParam);
}

void PostQuitMessage(int exitCode)
{
    WindowManager& manager = WindowManager::instance();
    std::shared_ptr<ThreadQueue> queue = manager.currentQueue();
    auto held = manager.lock();
    // Just notes the request in the queue; MessagePump::retrieve makes it a message once no posted
    // message matches the filter.
    queue->postQuit(exitCode);
}

BOOL GetMessageW(LPMSG message, HWND window, UINT filterMin, UINT filterMax)
{
    if (message == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    switch (MessagePump::retrieve(message, MessageFilter { window, filterMin, filterMax }, true, true)) {
    case MessagePump::Retrieval::Message:
        // WM_QUIT gives FALSE and so ends the usual loop. The -1 returned for errors is not zero,
        // so a loop has to test for it separately.
        return message->message == WM_QUIT ? FALSE : TRUE;
    case MessagePump::Retrieval::BadWindow:
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return -1;
    case MessagePump::Retrieval::Nothing:
        break;
    }
    return -1;
}

BOOL PeekMessageW(LPMSG message, HWND window, UINT filterMin, UINT filterMax, UINT remove)
{
    if (message == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    MessageFilter filter { window, filterMin, filterMax };
    // Does not wait, and leaves the message in the queue unless PM_REMOVE is set. Unlike in
    // GetMessageW, a WM_QUIT found here returns TRUE.
    switch (MessagePump::retrieve(message, filter, (remove & PM_REMOVE) != 0, false)) {
    case MessagePump::Retrieval::Message:
        return TRUE;
    case MessagePump::Retrieval::BadWindow:
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    case MessagePump::Retrieval::Nothing:
        break;
    }
    return FALSE;
}

BOOL TranslateMessage(const MSG* message)
{
    if (message == nullptr || (message->message != WM_KEYDOWN && message->message != WM_KEYUP)) return FALSE;
    WindowManager& manager = WindowManager::instance();
    std::shared_ptr<ThreadQueue> queue = manager.currentQueue();
    auto held = manager.lock();
    UINT virtualKey = static_cast<UINT>(message->wParam);
    if (KeyTranslation::isShift(virtualKey)) {
        // Shift is tracked from the key messages that pass through here, so a message loop must
        // translate releases as well as presses to keep it right.
        queue->setShiftDown(message->message == WM_KEYDOWN);
        return TRUE;
    }
    if (message->message != WM_KEYDOWN) return TRUE;
    std::optional<wchar_t> character = KeyTranslation::character(virtualKey, queue->shiftDown());
    // TRUE says that this was a key message, not that a character came of it.
    if (!character) return TRUE;
    std::shared_ptr<ThreadQueue> target = queue;
    if (message->hwnd != nullptr) {
        auto record = manager.find(message->hwnd);
        if (!record) return TRUE;
        // The character goes to the queue of the window's owner, though the Shift state came from
        // the calling thread's queue.
        target = manager.queueOf(record->threadId);
        if (!target) return TRUE;
    }
    // The typed message keeps the key press's lParam and pointer position but gets a new time.
    MSG typed { message->hwnd, WM_CHAR, static_cast<WPARAM>(*character), message->lParam, GetTickCount(), message->pt };
    target->postFirst(typed);
    return TRUE;
}

LRESULT DispatchMessageW(const MSG* message)
{
    if (message == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    WindowManager& manager = WindowManager::instance();
    std::shared_ptr<ThreadQueue> queue = manager.currentQueue();
    if (message->message == WM_TIMER && message->lParam != 0) {
        // Only a procedure that one of the thread's timers names is called: lParam is not to be trusted.
        auto procedure = reinterpret_cast<TIMERPROC>(message->lParam);
        bool known;
        {
            auto held = manager.lock();
            // The timer is looked up under the lock, but its procedure runs without it, since it
            // may call functions that take the lock.
            known = queue->hasTimer(message->hwnd, message->wParam, procedure);
        }
        if (known) {
            procedure(message->hwnd, WM_TIMER, message->wParam, GetTickCount());
            return 0;
        }
    }
    // Reached also by a WM_TIMER whose procedure is unknown; it then goes to the window procedure
    // like any other message. Thread messages have no window and end here.
    if (message->hwnd == nullptr) return 0;
    WNDPROC procedure;
    {
        auto held = manager.lock();
        auto record = localWindow(manager, message->hwnd);
        if (!record) return 0;
        // A window procedure runs only on the thread that owns the window, so a message for
        // another thread's window is refused.
        if (record->threadId != queue->threadId()) {
            SetLastError(ERROR_ACCESS_DENIED);
            return 0;
        }
        // Copied under the lock and called after its release, so the procedure is free to post,
        // send or paint.
        procedure = record->procedure;
    }
    return procedure(message->hwnd, message->message, message->wParam, message->lParam);
}

DWORD GetQueueStatus(UINT flags)
{
    WindowManager& manager = WindowManager::instance();
    std::shared_ptr<ThreadQueue> queue = manager.currentQueue();
    auto held = manager.lock();
    auto now = std::chrono::steady_clock::now();
    UINT waiting = queue->waitingBits(now);
    if (manager.windowToPaint(queue->threadId(), MessageFilter {})) waiting |= QS_PAINT;
    // Must be read before clearNew, which would otherwise wipe the bits about to be reported.
    UINT fresh = queue->newBits(now);
    queue->clearNew(flags, now);
    // The low word holds what is new and the high word what is waiting: 0x08 new and 0x28 waiting
    // give 0x00280008 when flags includes both bits.
    return static_cast<DWORD>(MAKELONG(fresh & flags, waiting & flags));
}

DWORD MsgWaitForMultipleObjectsEx(DWORD count, const HANDLE* handles, DWORD milliseconds, DWORD wakeMask, DWORD flags)
{
    // One place fewer than MAXIMUM_WAIT_OBJECTS, because the queue's wake token takes the last
    // one.
    if (count > MAXIMUM_WAIT_OBJECTS - 1 || (count > 0 && handles == nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    if (flags & MWMO_WAITALL) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return WAIT_FAILED;
    }
    auto objects = WaitCore::resolve(std::span<const HANDLE>(handles, count));
    if (!objects) return WAIT_FAILED;
    WindowManager& manager = WindowManager::instance();
    std::shared_ptr<ThreadQueue> queue = manager.currentQueue();
    // These are plain pointers, so objects must stay in scope for as long as waited is used.
    std::vector<WaitableObject*> waited;
    for (const auto& object : *objects)
        waited.push_back(object.get());
    // Added last, so its index equals count, the same value that reports message input to the
    // caller.
    waited.push_back(queue->wakeToken().get());

    auto start = std::chrono::steady_clock::now();
    auto deadline = start + std::chrono::milliseconds(milliseconds);
    for (;;) {
        std::optional<SteadyTime> timerDue;
        {
            auto held = manager.lock();
            // Input is looked at before the handles, so it wins when both are ready, and it is
            // noticed even with a timeout of 0.
            if (inputReady(manager, *queue, wakeMask, flags)) return WAIT_OBJECT_0 + count;
            // Cleared under the window lock: a post made after this check signals the token again.
            queue->wakeToken()->clear();
            if (wakeMask & QS_TIMER) timerDue = queue->nextTimerDue(MessageFilter {}, std::chrono::steady_clock::now());
        }
        // The wait ends at the deadline or the next timer, whichever is sooner. With 100 ms left
        // and a timer due in 30, it lasts 30 ms, and the next round finds the timer's bit.
        DWORD slice = milliseconds == INFINITE ? INFINITE : millisecondsUntil(deadline);
        if (timerDue) slice = std::min(slice, millisecondsUntil(*timerDue));
        DWORD result = WaitCore::wait(waited, false, slice);
        // A signalled token only says that something changed. The next round checks it against the
        // wake mask and goes back to waiting if it does not match.
        if (result == WAIT_OBJECT_0 + count) continue;
        // One of the caller's handles, or a failed wait, goes back unchanged, as the indexes are
        // the same.
        if (result != WAIT_TIMEOUT) return result;
        if (milliseconds != INFINITE && std::chrono::steady_clock::now() >= deadline) {
            auto held = manager.lock();
            // One last look, since input may have arrived between the end of the wait and this
            // point.
            return inputReady(manager, *queue, wakeMask, flags) ? WAIT_OBJECT_0 + count : WAIT_TIMEOUT;
        }
    }
}

DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds, DWORD wakeMask)
{
    // waitAll becomes MWMO_WAITALL, which the extended call refuses with ERROR_NOT_SUPPORTED.
    return MsgWaitForMultipleObjectsEx(count, handles, milliseconds, wakeMask, waitAll ? MWMO_WAITALL : 0);
}

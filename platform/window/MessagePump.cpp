/*
 * Moves messages between threads through their queues, all guarded by the one window lock. Posting
 * stamps a message and leaves it in the owner's queue. Sending to another thread leaves a shared
 * record there and waits until the owner, through handleIncoming, fills in the result and wakes
 * the sender. Application procedures and tasks run with the lock released, so anything looked up
 * before such a call must be looked up again after it.
 */
#include "window/MessagePump.h"

#include "platform/kernel.h"

namespace velmora::platform {

MessagePump::Retrieval MessagePump::retrieve(MSG* message, const MessageFilter& filter, bool remove, bool wait)
{
    WindowManager& manager = WindowManager::instance();
    std::shared_ptr<ThreadQueue> queue = manager.currentQueue();
    auto held = manager.lock();
    for (;;) {
        // Starts over after each handled call, because it may have destroyed the filter window or
        // posted something new.
        if (handleIncoming(held, *queue)) continue;
        if (filter.window != nullptr && !filter.takesThreadMessagesOnly()) {
            auto record = manager.find(filter.window);
            if (!record || record->threadId != queue->threadId()) return Retrieval::BadWindow;
        }
        SteadyTime now = std::chrono::steady_clock::now();
        // From here on only later arrivals count as new for GetQueueStatus and the message waits.
        queue->clearNew(~0u, now);
        if (auto posted = queue->takePosted(filter, remove)) {
            *message = *posted;
            return Retrieval::Message;
        }
        std::optional<MSG> generated = queue->takeQuit(remove);
        if (!generated) {
            // remove plays no part here: WM_PAINT is made again on each retrieval until the
            // window's update region is emptied.
            if (auto window = manager.windowToPaint(queue->threadId(), filter)) {
                generated = MSG {};
                generated->hwnd = window->handle;
                generated->message = WM_PAINT;
            }
        }
        if (!generated) generated = queue->takeDueTimer(filter, remove, now);
        if (generated) {
            *message = *generated;
            // Generated messages get their time and pointer position now; posted ones keep those
            // from when they were posted.
            stamp(*message);
            return Retrieval::Message;
        }
        if (!wait) return Retrieval::Nothing;
        // Only a timer the filter takes can end the wait by itself; one that is due but filtered out would spin.
        if (std::optional<SteadyTime> due = queue->nextTimerDue(filter, now))
            queue->condition().wait_until(held, *due);
        else
            queue->condition().wait(held);
    }
}

bool MessagePump::post(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT kind)
{
    WindowManager& manager = WindowManager::instance();
    auto held = manager.lock();
    auto record = manager.find(window);
    std::shared_ptr<ThreadQueue> queue = record ? manager.queueOf(record->threadId) : nullptr;
    if (!queue) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    postToQueue(*queue, window, message, wParam, lParam, kind);
    return true;
}

// The caller must hold the window lock, as post and PostThreadMessageW do.
void MessagePump::postToQueue(ThreadQueue& queue, HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT kind)
{
    MSG posted { window, message, wParam, lParam, 0, {} };
    stamp(posted);
    queue.post(posted, kind);
}

LRESULT MessagePump::send(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    WindowManager& manager = WindowManager::instance();
    std::shared_ptr<ThreadQueue> queue = manager.currentQueue();
    auto held = manager.lock();
    auto record = manager.find(window);
    if (!record) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (record->threadId == queue->threadId()) {
        WNDPROC procedure = record->procedure;
        // Released before the call, because the procedure may take the lock itself through nearly
        // any window function.
        held.unlock();
        return procedure(window, message, wParam, lParam);
    }
    std::shared_ptr<ThreadQueue> target = manager.queueOf(record->threadId);
    if (!target) return 0;
    // Shared by the sender and the target's queue, so it lives until both are done with it.
    auto sent = std::make_shared<SentMessage>();
    sent->window = window;
    sent->message = message;
    sent->wParam = wParam;
    sent->lParam = lParam;
    sent->sender = queue;
    target->pushIncoming({ sent, {} });
    // While waiting, handle what others send to this thread, so two threads sending to each other both finish.
    while (!sent->answered) {
        if (handleIncoming(held, *queue)) continue;
        queue->condition().wait(held);
    }
    return sent->result;
}

void MessagePump::runOnThread(DWORD threadId, std::function<void()> task)
{
    if (threadId == GetCurrentThreadId()) {
        task();
        return;
    }
    WindowManager& manager = WindowManager::instance();
    auto held = manager.lock();
    // A null sent marks the entry as a task. Nobody waits for it, and it is dropped when the
    // thread has no queue.
    if (auto queue = manager.queueOf(threadId)) queue->pushIncoming({ nullptr, std::move(task) });
}

bool MessagePump::handleIncoming(std::unique_lock<std::mutex>& held, ThreadQueue& queue)
{
    std::optional<IncomingCall> call = queue.takeIncoming();
    if (!call) return false;
    held.unlock();
    LRESULT result = 0;
    if (call->sent)
        result = callOwnProcedure(call->sent->window, call->sent->message, call->sent->wParam, call->sent->lParam);
    else
        call->task();
    held.lock();
    if (call->sent) {
        // Written with the lock held again, result before answered, as the sender reads both under
        // that lock.
        call->sent->result = result;
        call->sent->answered = true;
        call->sent->sender->wake();
    }
    return true;
}

LRESULT MessagePump::callOwnProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    WindowManager& manager = WindowManager::instance();
    auto held = manager.lock();
    auto record = manager.find(window);
    // The window may have gone since the message was sent; the answer is then 0, and the sender is
    // still released.
    if (!record || record->threadId != GetCurrentThreadId()) return 0;
    WNDPROC procedure = record->procedure;
    held.unlock();
    return procedure(window, message, wParam, lParam);
}

void MessagePump::stamp(MSG& message)
{
    message.time = GetTickCount();
    message.pt = WindowManager::instance().pointerPosition();
}

} // namespace velmora::platform

/*
 * Holds what waits for one thread and gives it out in pieces. post, postQuit and pushIncoming
 * store work, mark its status bits as new and wake the thread; the take functions remove it again,
 * some of them through a filter or only as a peek. Timers are not queued: takeDueTimer makes a
 * WM_TIMER when asked. There is no locking here, so callers must hold the window manager's lock.
 */
#include "window/ThreadQueue.h"

#include "kernel/WakeToken.h"

#include <algorithm>

namespace velmora::platform {

bool MessageFilter::matchesWindow(HWND target) const
{
    if (window == nullptr) return true;
    // The thread's own messages are those with a null window.
    if (takesThreadMessagesOnly()) return target == nullptr;
    return target == window;
}

bool MessageFilter::matchesMessage(UINT message) const
{
    if (first == 0 && last == 0) return true;
    // Both ends belong to the range. If last is below first, nothing matches.
    return message >= first && message <= last;
}

ThreadQueue::ThreadQueue(DWORD threadId, std::shared_ptr<WakeToken> wakeToken)
    : m_threadId(threadId)
    , m_lookedAt(std::chrono::steady_clock::now())
    , m_wakeToken(std::move(wakeToken))
{
}

void ThreadQueue::end()
{
    m_ended = true;
    for (IncomingCall& call : m_incoming) {
        // A call without a sent message is a task nobody waits for, so it is just dropped.
        if (!call.sent) continue;
        // The answer is stored before the sender is woken, so that it finds its wait over.
        call.sent->answered = true;
        call.sent->result = 0;
        call.sent->sender->wake();
    }
    m_incoming.clear();
    m_posted.clear();
    m_timers.clear();
}

void ThreadQueue::post(const MSG& message, UINT kind)
{
    m_posted.push_back({ message, kind });
    markNew(kind);
    wake();
}

void ThreadQueue::postFirst(const MSG& message)
{
    m_posted.push_front({ message, QS_POSTMESSAGE });
    markNew(QS_POSTMESSAGE);
    wake();
}

std::optional<MSG> ThreadQueue::takePosted(const MessageFilter& filter, bool remove)
{
    // Finds the oldest match, so a peek followed by a removal with the same filter gives the same
    // message if the queue has not changed in between.
    auto found = std::find_if(m_posted.begin(), m_posted.end(),
        [&filter](const PostedMessage& posted) { return filter.matches(posted.message.hwnd, posted.message.message); });
    if (found == m_posted.end()) return std::nullopt;
    MSG message = found->message;
    if (remove) m_posted.erase(found);
    return message;
}

void ThreadQueue::removeMessagesFor(HWND window)
{
    std::erase_if(m_posted, [window](const PostedMessage& posted) { return posted.message.hwnd == window; });
}

void ThreadQueue::postQuit(int exitCode)
{
    // Quit is a flag and not a queued message: two requests before it is taken give one WM_QUIT,
    // with the later exit code.
    m_quit = true;
    m_quitCode = exitCode;
    markNew(QS_POSTMESSAGE | QS_ALLPOSTMESSAGE);
    wake();
}

std::optional<MSG> ThreadQueue::takeQuit(bool remove)
{
    if (!m_quit) return std::nullopt;
    if (remove) m_quit = false;
    MSG message {};
    message.message = WM_QUIT;
    // Goes through the signed type, so an exit code of -1 keeps its sign when widened.
    message.wParam = static_cast<WPARAM>(static_cast<LONG_PTR>(m_quitCode));
    return message;
}

void ThreadQueue::pushIncoming(IncomingCall call)
{
    m_incoming.push_back(std::move(call));
    markNew(QS_SENDMESSAGE);
    wake();
}

std::optional<IncomingCall> ThreadQueue::takeIncoming()
{
    if (m_incoming.empty()) return std::nullopt;
    IncomingCall call = std::move(m_incoming.front());
    m_incoming.pop_front();
    return call;
}

UINT_PTR ThreadQueue::setTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC procedure, SteadyTime now)
{
    auto same = [window](UINT_PTR candidate) {
        return
            [window, candidate](const WindowTimer& timer) { return timer.window == window && timer.id == candidate; };
    };
    // Without a window, an id that names no existing timer is replaced: on a new queue, asking for
    // id 7 returns 1. With a window the caller's id is kept as it is.
    if (window == nullptr && (id == 0 || std::none_of(m_timers.begin(), m_timers.end(), same(id)))) {
        do {
            // The loop passes over 0, which the counter reaches if it wraps, and over ids still in
            // use.
            id = m_nextTimerId++;
        } while (id == 0 || std::any_of(m_timers.begin(), m_timers.end(), same(id)));
    }
    // Setting an existing timer again replaces it and restarts its time, so there is at most one
    // for each window and id.
    std::erase_if(m_timers, same(id));
    m_timers.push_back({ window, id, elapse, procedure, now + std::chrono::milliseconds(elapse) });
    return id;
}

bool ThreadQueue::killTimer(HWND window, UINT_PTR id)
{
    return std::erase_if(m_timers, [window, id](const WindowTimer& timer) {
        return timer.window == window && timer.id == id;
    }) > 0;
}

void ThreadQueue::killTimersOf(HWND window)
{
    std::erase_if(m_timers, [window](const WindowTimer& timer) { return timer.window == window; });
}

std::optional<MSG> ThreadQueue::takeDueTimer(const MessageFilter& filter, bool remove, SteadyTime now)
{
    if (!filter.matchesMessage(WM_TIMER)) return std::nullopt;
    // The order of the list decides, not the due time: of two due timers, the one set first is
    // taken.
    auto due = std::find_if(m_timers.begin(), m_timers.end(),
        [&filter, now](const WindowTimer& timer) { return timer.due <= now && filter.matchesWindow(timer.window); });
    if (due == m_timers.end()) return std::nullopt;
    MSG message {};
    message.hwnd = due->window;
    message.message = WM_TIMER;
    message.wParam = due->id;
    message.lParam = reinterpret_cast<LPARAM>(due->procedure);
    // The next time counts from now, so missed periods are not made up: a 10 ms timer taken 35 ms
    // late gives one message, not several. A peek leaves the timer due.
    if (remove) due->due = now + std::chrono::milliseconds(due->elapse);
    return message;
}

std::optional<SteadyTime> ThreadQueue::nextTimerDue(const MessageFilter& filter, SteadyTime after) const
{
    std::optional<SteadyTime> next;
    if (!filter.matchesMessage(WM_TIMER)) return next;
    for (const WindowTimer& timer : m_timers) {
        // Timers due at or before the given time are left out, so the result is a moment still to
        // come.
        if (timer.due > after && filter.matchesWindow(timer.window) && (!next || timer.due < *next)) next = timer.due;
    }
    return next;
}

bool ThreadQueue::hasTimer(HWND window, UINT_PTR id, TIMERPROC procedure) const
{
    return std::any_of(m_timers.begin(), m_timers.end(), [=](const WindowTimer& timer) {
        return timer.window == window && timer.id == id && timer.procedure == procedure;
    });
}

UINT ThreadQueue::waitingBits(SteadyTime now) const
{
    UINT bits = 0;
    for (const PostedMessage& posted : m_posted)
        bits |= posted.kind;
    // Derived from what is queued, so messages that count only as input do not set
    // QS_ALLPOSTMESSAGE.
    if (bits & QS_POSTMESSAGE) bits |= QS_ALLPOSTMESSAGE;
    if (m_quit) bits |= QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
    if (!m_incoming.empty()) bits |= QS_SENDMESSAGE;
    if (std::any_of(m_timers.begin(), m_timers.end(), [now](const WindowTimer& timer) { return timer.due <= now; }))
        bits |= QS_TIMER;
    return bits;
}

UINT ThreadQueue::newBits(SteadyTime now) const
{
    UINT bits = m_newBits;
    // No call marks the moment a timer becomes due, so it is worked out from the time of the last
    // look. If that was at 100 and a timer is due at 150, a call at 160 reports it. After clearNew
    // with QS_TIMER at 160 it is no longer new, though waitingBits still shows it.
    bool timerBecameDue = std::any_of(m_timers.begin(), m_timers.end(),
        [this, now](const WindowTimer& timer) { return timer.due > m_lookedAt && timer.due <= now; });
    if (timerBecameDue) bits |= QS_TIMER;
    return bits;
}

void ThreadQueue::clearNew(UINT bits, SteadyTime now)
{
    m_newBits &= ~bits;
    // Moves only when the timer bit is cleared; otherwise a timer that came due in the meantime
    // would be lost as new.
    if (bits & QS_TIMER) m_lookedAt = now;
}

void ThreadQueue::wake()
{
    // The thread may be waiting on the condition variable or in the kernel on its token, so both
    // are signalled.
    m_condition.notify_all();
    m_wakeToken->signal();
}

} // namespace velmora::platform

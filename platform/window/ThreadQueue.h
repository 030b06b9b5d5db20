// The message queue of one thread: posted messages, messages sent by other threads, the quit request, timers,
// and the thread's focus, active and capture windows. Used with the window manager's lock held.
#pragma once

#include "platform/window.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace velmora::platform {

class ThreadQueue;
class WakeToken;
using SteadyTime = std::chrono::steady_clock::time_point;

// Which messages a retrieval takes: a window (null: every window and the thread's own messages; -1: only the
// thread's own messages) and a range of message numbers (0, 0: all).
struct MessageFilter {
    HWND window = nullptr;
    UINT first = 0;
    UINT last = 0;

    bool takesThreadMessagesOnly() const { return window == reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1)); }
    bool matchesWindow(HWND target) const;
    bool matchesMessage(UINT message) const;
    bool matches(HWND target, UINT message) const { return matchesWindow(target) && matchesMessage(message); }
};

// A message a thread sent to a window of another thread; the sender waits until it is answered.
struct SentMessage {
    HWND window = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    LRESULT result = 0;
    bool answered = false;
    std::shared_ptr<ThreadQueue> sender;
};

// Work handed to the owner thread: a sent message, or a request of the window system (such as an activation)
// that must run on the thread that owns the window.
struct IncomingCall {
    std::shared_ptr<SentMessage> sent;
    std::function<void()> task;
};

struct WindowTimer {
    HWND window = nullptr;
    UINT_PTR id = 0;
    UINT elapse = 0;
    TIMERPROC procedure = nullptr;
    SteadyTime due;
};

class ThreadQueue {
public:
    // The token of the owner thread, which its waits in the kernel include.
    ThreadQueue(DWORD threadId, std::shared_ptr<WakeToken> wakeToken);
    ThreadQueue(const ThreadQueue&) = delete;
    ThreadQueue& operator=(const ThreadQueue&) = delete;

    DWORD threadId() const { return m_threadId; }
    bool ended() const { return m_ended; }
    // The thread is gone: every waiting sender gets 0 as its answer.
    void end();

    // kind: the status bit the message counts as (QS_POSTMESSAGE, or an input bit for injected input).
    void post(const MSG& message, UINT kind);
    // Ahead of everything waiting: a key's character comes before the key's release.
    void postFirst(const MSG& message);
    std::optional<MSG> takePosted(const MessageFilter& filter, bool remove);
    void removeMessagesFor(HWND window);
    void postQuit(int exitCode);
    std::optional<MSG> takeQuit(bool remove);

    void pushIncoming(IncomingCall call);
    std::optional<IncomingCall> takeIncoming();

    // A null window's timer gets a fresh id unless the id names one of the thread's timers.
    UINT_PTR setTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC procedure, SteadyTime now);
    bool killTimer(HWND window, UINT_PTR id);
    void killTimersOf(HWND window);
    std::optional<MSG> takeDueTimer(const MessageFilter& filter, bool remove, SteadyTime now);
    // The earliest due time after the given one among the timers the filter takes.
    std::optional<SteadyTime> nextTimerDue(const MessageFilter& filter, SteadyTime after) const;
    bool hasTimer(HWND window, UINT_PTR id, TIMERPROC procedure) const;

    // What waits in the queue (QS_PAINT is the window manager's to add), and what arrived since the thread last
    // looked at its queue.
    UINT waitingBits(SteadyTime now) const;
    UINT newBits(SteadyTime now) const;
    void markNew(UINT bits) { m_newBits |= bits; }
    void clearNew(UINT bits, SteadyTime now);

    // Wakes the owner thread from GetMessageW, SendMessageW and MsgWaitForMultipleObjectsEx.
    void wake();
    std::condition_variable& condition() { return m_condition; }
    const std::shared_ptr<WakeToken>& wakeToken() const { return m_wakeToken; }

    HWND focus() const { return m_focus; }
    void setFocus(HWND window) { m_focus = window; }
    HWND active() const { return m_active; }
    void setActive(HWND window) { m_active = window; }
    HWND capture() const { return m_capture; }
    void setCapture(HWND window) { m_capture = window; }
    bool shiftDown() const { return m_shiftDown; }
    void setShiftDown(bool down) { m_shiftDown = down; }

private:
    struct PostedMessage {
        MSG message;
        UINT kind;
    };

    DWORD m_threadId;
    bool m_ended = false;
    std::deque<PostedMessage> m_posted;
    std::deque<IncomingCall> m_incoming;
    bool m_quit = false;
    int m_quitCode = 0;
    std::vector<WindowTimer> m_timers;
    UINT_PTR m_nextTimerId = 1;
    UINT m_newBits = 0;
    SteadyTime m_lookedAt;
    std::condition_variable m_condition;
    std::shared_ptr<WakeToken> m_wakeToken;
    HWND m_focus = nullptr;
    HWND m_active = nullptr;
    HWND m_capture = nullptr;
    bool m_shiftDown = false;
};

} // namespace velmora::platform

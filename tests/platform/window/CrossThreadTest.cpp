// Messages between the threads of one process: posts wake their receivers, sends wait for the owner thread, and
// a thread waiting for kernel objects also wakes for its messages.
#include "WindowTestSupport.h"
#include "platform/kernel.h"
#include "platform/window.h"

#include <atomic>
#include <barrier>
#include <future>
#include <gtest/gtest.h>
#include <thread>

using velmora::test::MessageLog;
using velmora::test::TestWindowClass;

namespace {

// A thread with a window of its own and a message loop, until its window is closed.
class WindowThread {
public:
    // The promise is declared before the thread, so it exists when the thread starts. The window
    // and id members are initialised only after that start, which is why the new thread hands its
    // values over through the promise and never writes the members itself.
    explicit WindowThread(const TestWindowClass& windowClass)
        : m_thread([this, &windowClass] {
            HWND window = windowClass.create();
            m_created.set_value({ window, GetCurrentThreadId() });
            MSG message;
            // GetMessageW gives 0 for WM_QUIT and -1 for an error; comparing with > 0 ends the
            // loop on both.
            while (GetMessageW(&message, nullptr, 0, 0) > 0)
                DispatchMessageW(&message);
        })
    {
        // Waits until the window exists, so an owner of this object can use both values at once.
        std::tie(m_window, m_threadId) = m_created.get_future().get();
    }
    // The quit message ends the loop, and the join must follow, because destroying a std::thread
    // that is still joinable terminates the program.
    ~WindowThread()
    {
        PostThreadMessageW(m_threadId, WM_QUIT, 0, 0);
        m_thread.join();
    }

    HWND window() const { return m_window; }
    DWORD threadId() const { return m_threadId; }

private:
    std::promise<std::pair<HWND, DWORD>> m_created;
    std::thread m_thread;
    HWND m_window = nullptr;
    DWORD m_threadId = 0;
};

} // namespace

TEST(WindowCrossThread, APostWakesTheThreadWaitingInGetMessage)
{
    std::promise<DWORD> ready;
    std::promise<MSG> received;
    std::thread receiver([&] {
        MSG message;
        // Peeking gives the thread its message queue before it announces its id. A post to a
        // thread that has no queue yet would fail.
        PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
        ready.set_value(GetCurrentThreadId());
        GetMessageW(&message, nullptr, 0, 0);
        received.set_value(message);
    });
    // The receiver may already be waiting or may only be about to wait; the message is in its
    // queue in either case.
    ASSERT_TRUE(PostThreadMessageW(ready.get_future().get(), WM_APP, 11, 22));
    MSG message = received.get_future().get();
    receiver.join();
    EXPECT_EQ(message.message, static_cast<UINT>(WM_APP));
    EXPECT_EQ(message.wParam, 11u);
    EXPECT_EQ(message.lParam, 22);
}

TEST(WindowCrossThread, ASentMessageRunsOnTheOwnerThreadAndItsAnswerComesBack)
{
    TestWindowClass windowClass;
    // The handler is set before the owner thread starts, so no message can arrive while it is
    // being changed.
    TestWindowClass::setHandler([](HWND, UINT message, WPARAM wParam, LPARAM lParam) -> std::optional<LRESULT> {
        if (message == WM_APP) return static_cast<LRESULT>(wParam) + lParam;
        return std::nullopt;
    });
    WindowThread owner(windowClass);
    MessageLog::instance().clear();
    // The handler adds the parameters, so 2 + 3 has to return as 5 from the other thread.
    EXPECT_EQ(SendMessageW(owner.window(), WM_APP, 2, 3), 5);
    auto handled = MessageLog::instance().only({ WM_APP });
    ASSERT_EQ(handled.size(), 1u);
    // The right answer alone would not show where the handler ran; the logged thread id does.
    EXPECT_EQ(handled[0].threadId, owner.threadId());
}

TEST(WindowCrossThread, TwoThreadsSendingToEachOtherBothGetTheirAnswers)
{
    TestWindowClass windowClass;
    TestWindowClass::setHandler([](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message == WM_APP) return 42;
        return std::nullopt;
    });
    // Each thread publishes its own window and waits for the other's, so both windows exist before
    // either one sends.
    std::promise<HWND> firstWindow;
    std::promise<HWND> secondWindow;
    std::shared_future<HWND> first = firstWindow.get_future().share();
    std::shared_future<HWND> second = secondWindow.get_future().share();
    // Used twice by each thread: first to start both sends as close together as possible, then to
    // hold back the destruction of the windows.
    std::barrier together(2);
    std::atomic<int> answered{0};
    auto run = [&](std::promise<HWND>& own, std::shared_future<HWND> other) {
        HWND window = windowClass.create();
        own.set_value(window);
        HWND target = other.get();
        together.arrive_and_wait();
        // Neither thread is in its loop: each must handle the other's send while it waits for its own answer.
        LRESULT answer = SendMessageW(target, WM_APP, 0, 0);
        ++answered;
        // Then it goes on handling messages, as a thread with a loop would, until both have their answers.
        while (answered < 2) {
            velmora::test::pumpMessages();
            std::this_thread::yield();
        }
        // Neither window may go while the other thread could still be sending to it, so both wait
        // here once the two answers are in.
        together.arrive_and_wait();
        DestroyWindow(window);
        return answer;
    };
    // std::async copies its arguments and a promise cannot be copied, hence std::ref. The launch
    // policy forces real threads; a deferred first call would wait forever for the second window.
    auto firstAnswer = std::async(std::launch::async, run, std::ref(firstWindow), second);
    auto secondAnswer = std::async(std::launch::async, run, std::ref(secondWindow), first);
    EXPECT_EQ(firstAnswer.get(), 42);
    EXPECT_EQ(secondAnswer.get(), 42);
}

TEST(WindowCrossThread, WhenTheOwnerThreadEndsItsWindowsGoAndItsSendersAreReleased)
{
    TestWindowClass windowClass;
    std::promise<std::pair<HWND, DWORD>> created;
    std::promise<void> senderStarted;
    std::thread owner([&] {
        HWND window = windowClass.create();
        created.set_value({ window, GetCurrentThreadId() });
        // The owner goes no further until the sender is being launched. The loop below then polls
        // the high word of the queue status, which shows the kinds of messages present, until the
        // send is really waiting.
        senderStarted.get_future().get();
        // Ends without handling the send that waits for it.
        while ((HIWORD(GetQueueStatus(QS_SENDMESSAGE)) & QS_SENDMESSAGE) == 0)
            Sleep(1);
    });
    auto [window, ownerThread] = created.get_future().get();
    // This post is never handled either, so the thread ends with both a posted and a sent message
    // outstanding.
    ASSERT_TRUE(PostMessageW(window, WM_APP, 0, 0));
    auto answer = std::async(std::launch::async, [window] { return SendMessageW(window, WM_APP, 0, 0); });
    senderStarted.set_value();
    owner.join();
    // The released sender gets 0, not an answer from the window procedure.
    EXPECT_EQ(answer.get(), 0);
    EXPECT_FALSE(IsWindow(window));
    SetLastError(0);
    EXPECT_FALSE(PostMessageW(window, WM_APP, 0, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    // The thread id is as dead as the window, but it is reported with an error code of its own.
    EXPECT_FALSE(PostThreadMessageW(ownerThread, WM_APP, 0, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_THREAD_ID));
}

TEST(WindowCrossThread, AThreadWaitingForObjectsAlsoWakesForAPost)
{
    // A manual-reset event that starts unset: it stays set once signalled, so the waiter cannot
    // miss it by arriving late.
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::promise<DWORD> ready;
    std::promise<void> drained;
    std::promise<DWORD> firstWake;
    std::promise<DWORD> secondWake;
    std::thread waiter([&] {
        MSG message;
        PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
        ready.set_value(GetCurrentThreadId());
        // With one handle in the list, WAIT_OBJECT_0 means the event and WAIT_OBJECT_0 + 1, one
        // past the last handle, means a message.
        firstWake.set_value(MsgWaitForMultipleObjectsEx(1, &event, INFINITE, QS_ALLINPUT, 0));
        // The queue is emptied so that only the event is left to end the second wait.
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) { }
        drained.set_value();
        secondWake.set_value(MsgWaitForMultipleObjectsEx(1, &event, INFINITE, QS_ALLINPUT, 0));
    });
    ASSERT_TRUE(PostThreadMessageW(ready.get_future().get(), WM_APP, 0, 0));
    EXPECT_EQ(firstWake.get_future().get(), WAIT_OBJECT_0 + 1);
    // The event is set only after the queue was drained, which keeps the two causes of waking
    // apart.
    drained.get_future().get();
    SetEvent(event);
    EXPECT_EQ(secondWake.get_future().get(), WAIT_OBJECT_0);
    waiter.join();
    CloseHandle(event);
}

TEST(WindowCrossThread, AWaitingThreadHandlesASentMessageInItsLoop)
{
    TestWindowClass windowClass;
    TestWindowClass::setHandler([](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message == WM_APP) return 9;
        return std::nullopt;
    });
    // Manual reset keeps the stop signal standing, even if it is set while the worker is still
    // busy with its messages.
    HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::promise<HWND> created;
    std::thread worker([&] {
        HWND window = windowClass.create();
        created.set_value(window);
        // Waits for its object or its messages, and then handles every message that waits.
        while (MsgWaitForMultipleObjectsEx(1, &stop, INFINITE, QS_ALLINPUT, 0) != WAIT_OBJECT_0) {
            MSG message;
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageW(&message);
        }
        DestroyWindow(window);
    });
    HWND window = created.get_future().get();
    // The worker sits in its wait and not in GetMessageW, so the send has to wake it, and its
    // message loop must then produce the answer.
    EXPECT_EQ(SendMessageW(window, WM_APP, 0, 0), 9);
    // Set only after the answer is back; earlier, the worker could leave its loop and destroy the
    // window before the send arrived.
    SetEvent(stop);
    worker.join();
    CloseHandle(stop);
}

TEST(WindowCrossThread, MsgWaitTellsNewInputFromInputThatWasAlreadySeen)
{
    PostThreadMessageW(GetCurrentThreadId(), WM_APP, 0, 0);
    MSG message;
    // Looking without removing leaves the message in the queue but marks it as seen, the state the
    // next two waits tell apart.
    ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(MsgWaitForMultipleObjectsEx(0, nullptr, 50, QS_ALLINPUT, 0), WAIT_TIMEOUT) << "nothing new";
    // With no handles, a message is reported as WAIT_OBJECT_0 + 0. MWMO_INPUTAVAILABLE makes input
    // that was already seen count, so the same queue that timed out above now ends the wait.
    EXPECT_EQ(MsgWaitForMultipleObjectsEx(0, nullptr, 50, QS_ALLINPUT, MWMO_INPUTAVAILABLE), WAIT_OBJECT_0);
    EXPECT_EQ(MsgWaitForMultipleObjectsEx(0, nullptr, 0, QS_KEY, MWMO_INPUTAVAILABLE), WAIT_TIMEOUT)
        << "a posted message is not a key";

    // A value that stands for no open handle must make the wait fail at once instead of timing
    // out.
    HANDLE bogus = reinterpret_cast<HANDLE>(0x7FF0);
    SetLastError(0);
    EXPECT_EQ(MsgWaitForMultipleObjectsEx(1, &bogus, 0, QS_ALLINPUT, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

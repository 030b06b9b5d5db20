/*
 * Checks the life of a thread from creation to exit code, including suspension, priorities and the
 * pseudo handle of the current thread. Threads are started through startThread, and events or
 * CREATE_SUSPENDED hold them in a known state while the test looks at them. Exit codes and flags
 * set inside a thread are read after a wait on its handle has shown that it ended.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <atomic>

#include "platform/kernel/KernelTestSupport.h"

using namespace velmora::test;

namespace {

// On Linux getpriority accepts the id of a single thread and gives that thread's own nice value. A
// larger value means a lower priority, and 19 is the largest.
int niceOf(DWORD threadId)
{
    return getpriority(PRIO_PROCESS, static_cast<id_t>(threadId));
}

}  // namespace

TEST(Thread, ReportsItsIdAndExitCode)
{
    // Keeps the thread alive until the checks on a running thread are done.
    ScopedHandle release(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    std::atomic<DWORD> idInside{0};
    DWORD threadId = 0;
    ScopedHandle thread(startThread(
        [&]() -> DWORD {
            idInside = GetCurrentThreadId();
            WaitForSingleObject(release.get(), kPatience);
            return 1234;
        },
        0, &threadId));
    ASSERT_TRUE(thread);
    EXPECT_NE(threadId, GetCurrentThreadId());

    DWORD exitCode = 0;
    ASSERT_TRUE(GetExitCodeThread(thread.get(), &exitCode));
    EXPECT_EQ(exitCode, STILL_ACTIVE);
    EXPECT_EQ(WaitForSingleObject(thread.get(), 0), WAIT_TIMEOUT);

    SetEvent(release.get());
    ASSERT_EQ(WaitForSingleObject(thread.get(), kPatience), WAIT_OBJECT_0);
    // Compared only after the thread has ended, since before that it may not have stored its id
    // yet.
    EXPECT_EQ(idInside.load(), threadId);
    ASSERT_TRUE(GetExitCodeThread(thread.get(), &exitCode));
    EXPECT_EQ(exitCode, 1234u);
}

TEST(Thread, ExitThreadEndsWithItsCodeAndUnwinds)
{
    // Its destructor runs only if ExitThread unwinds the stack of the thread instead of dropping
    // it.
    struct Unwound {
        std::atomic<bool>& flag;
        ~Unwound() { flag = true; }
    };
    std::atomic<bool> unwound{false};
    ScopedHandle thread(startThread([&]() -> DWORD {
        Unwound guard{unwound};
        ExitThread(77);
    }));
    ASSERT_EQ(WaitForSingleObject(thread.get(), kPatience), WAIT_OBJECT_0);
    DWORD exitCode = 0;
    GetExitCodeThread(thread.get(), &exitCode);
    EXPECT_EQ(exitCode, 77u);
    EXPECT_TRUE(unwound.load());
}

TEST(Thread, SuspendedThreadRunsOnlyWhenResumed)
{
    std::atomic<bool> ran{false};
    ScopedHandle thread(startThread(
        [&]() -> DWORD {
            ran = true;
            return 0;
        },
        CREATE_SUSPENDED));
    ASSERT_TRUE(thread);
    // Gives a thread that wrongly started 100 ms to show itself.
    EXPECT_EQ(WaitForSingleObject(thread.get(), 100), WAIT_TIMEOUT);
    EXPECT_FALSE(ran.load());
    // ResumeThread returns the suspend count from before the call: 1 for the suspended thread, and
    // 0 below for one that is no longer suspended.
    EXPECT_EQ(ResumeThread(thread.get()), 1u);
    ASSERT_EQ(WaitForSingleObject(thread.get(), kPatience), WAIT_OBJECT_0);
    EXPECT_TRUE(ran.load());
    EXPECT_EQ(ResumeThread(thread.get()), 0u);
}

TEST(Thread, PriorityIsRecordedAndLowersTheNiceValue)
{
    DWORD threadId = 0;
    // The suspended thread exists for Linux but does not run, so its nice value can be read and
    // changed without it ending in between.
    ScopedHandle thread(startThread([]() -> DWORD { return 0; }, CREATE_SUSPENDED, &threadId));
    ASSERT_TRUE(thread);
    int base = niceOf(threadId);
    EXPECT_EQ(GetThreadPriority(thread.get()), THREAD_PRIORITY_NORMAL);

    int previousNice = base;
    // The priorities run from higher to lower, so the nice value may stay the same from one step
    // to the next but must not fall.
    for (int priority : {THREAD_PRIORITY_BELOW_NORMAL, THREAD_PRIORITY_LOWEST, THREAD_PRIORITY_ABOVE_IDLE,
                         THREAD_PRIORITY_IDLE}) {
        ASSERT_TRUE(SetThreadPriority(thread.get(), priority)) << priority;
        EXPECT_EQ(GetThreadPriority(thread.get()), priority);
        int nice = niceOf(threadId);
        EXPECT_GE(nice, previousNice) << priority;
        // With a base of 19 there is no room left to raise the nice value.
        if (base < 19) {
            EXPECT_GT(nice, base) << priority;
        }
        previousNice = nice;
    }
    EXPECT_EQ(niceOf(GetCurrentThreadId()), base) << "only that thread was lowered";

    // Raising may be refused by Linux; the request still succeeds and is reported back.
    for (int priority : {THREAD_PRIORITY_NORMAL, THREAD_PRIORITY_HIGHEST, THREAD_PRIORITY_TIME_CRITICAL}) {
        EXPECT_TRUE(SetThreadPriority(thread.get(), priority)) << priority;
        EXPECT_EQ(GetThreadPriority(thread.get()), priority);
    }
    // Lets the thread run to its end before its handle is closed.
    ResumeThread(thread.get());
    WaitForSingleObject(thread.get(), kPatience);
}

TEST(Thread, RefusesBadPrioritiesAndHandles)
{
    for (int priority : {-1, 8, THREAD_PRIORITY_ERROR_RETURN}) {
        SetLastError(ERROR_SUCCESS);
        EXPECT_FALSE(SetThreadPriority(GetCurrentThread(), priority)) << priority;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
    // The refused calls must have left the priority as it was.
    EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_NORMAL);

    ScopedHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    DWORD exitCode = 0;
    // Each call has its own sign of failure for a handle of the wrong kind: FALSE, -1 as a DWORD,
    // or THREAD_PRIORITY_ERROR_RETURN.
    EXPECT_FALSE(GetExitCodeThread(event.get(), &exitCode)) << "an event is no thread";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(ResumeThread(event.get()), static_cast<DWORD>(-1));
    EXPECT_EQ(GetThreadPriority(event.get()), THREAD_PRIORITY_ERROR_RETURN);
    // The third argument is the start routine, and a thread without one is refused.
    EXPECT_EQ(CreateThread(nullptr, 0, nullptr, nullptr, 0, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(Thread, CurrentThreadPseudoHandleNamesTheCallingThread)
{
    DWORD exitCode = 0;
    ASSERT_TRUE(GetExitCodeThread(GetCurrentThread(), &exitCode));
    EXPECT_EQ(exitCode, STILL_ACTIVE);
    // The calling thread is still running, so its own handle is not signalled.
    EXPECT_EQ(WaitForSingleObject(GetCurrentThread(), 0), WAIT_TIMEOUT);
    EXPECT_TRUE(CloseHandle(GetCurrentThread())) << "closing a pseudo handle does nothing";
}

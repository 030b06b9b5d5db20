/*
 * Checks the primitives that need no kernel handle: critical sections, interlocked arithmetic, the
 * last error of each thread and Sleep. Most tests let a second thread act on shared state and join
 * it before they look at the result, so the join orders the accesses.
 */
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/kernel.h"

TEST(CriticalSection, IsRecursiveForItsOwnerAndExcludesOtherThreads)
{
    CRITICAL_SECTION section;
    InitializeCriticalSection(&section);
    EnterCriticalSection(&section);
    EXPECT_TRUE(TryEnterCriticalSection(&section));
    // Enter and a successful TryEnter by the owner both count, so two calls to Leave are needed.
    EXPECT_EQ(section.recursionCount, 2);
    EXPECT_EQ(section.ownerThreadId, GetCurrentThreadId());

    BOOL enteredElsewhere = TRUE;
    // The attempt runs on another thread because the owner would simply enter again.
    std::thread([&] { enteredElsewhere = TryEnterCriticalSection(&section); }).join();
    EXPECT_FALSE(enteredElsewhere);

    LeaveCriticalSection(&section);
    std::thread([&] { enteredElsewhere = TryEnterCriticalSection(&section); }).join();
    EXPECT_FALSE(enteredElsewhere) << "still held once";

    LeaveCriticalSection(&section);
    // An owner of 0 marks the section as free.
    EXPECT_EQ(section.ownerThreadId, 0u);
    std::thread([&] {
        enteredElsewhere = TryEnterCriticalSection(&section);
        // The thread has to leave again, or the section would be deleted while held.
        if (enteredElsewhere) LeaveCriticalSection(&section);
    }).join();
    EXPECT_TRUE(enteredElsewhere);
    DeleteCriticalSection(&section);
}

TEST(Interlocked, ReturnsWhatTheDeviceReturns)
{
    LONG volatile value = 5;
    // Increment and decrement return the new value, while both exchange calls return the old one.
    EXPECT_EQ(InterlockedIncrement(&value), 6);
    EXPECT_EQ(InterlockedDecrement(&value), 5);
    EXPECT_EQ(InterlockedExchange(&value, 9), 5);
    EXPECT_EQ(value, 9);
    EXPECT_EQ(InterlockedCompareExchange(&value, 1, 8), 9) << "no exchange: the comparand differs";
    EXPECT_EQ(value, 9);
    EXPECT_EQ(InterlockedCompareExchange(&value, 1, 9), 9);
    EXPECT_EQ(value, 1);
}

TEST(Interlocked, CountsExactlyUnderContention)
{
    LONG volatile counter = 0;
    std::vector<std::thread> threads;
    for (int thread = 0; thread < 4; ++thread) {
        threads.emplace_back([&] {
            for (int step = 0; step < 20000; ++step) InterlockedIncrement(&counter);
        });
    }
    for (std::thread& thread : threads) thread.join();
    // Four threads with 20000 steps each give 80000; a lost update would make it less.
    EXPECT_EQ(counter, 80000);
}

TEST(LastError, BelongsToEachThread)
{
    SetLastError(ERROR_ACCESS_DENIED);
    DWORD seenElsewhere = 1;
    std::thread([&] {
        seenElsewhere = GetLastError();
        SetLastError(ERROR_FILE_NOT_FOUND);
    }).join();
    // A new thread starts with ERROR_SUCCESS, and the error it sets itself does not reach the
    // caller.
    EXPECT_EQ(seenElsewhere, static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

TEST(Sleep, IsNotShortenedBySignals)
{
    struct sigaction action {};
    // The handler does nothing, but without it the default action of SIGUSR1 would end the
    // process.
    action.sa_handler = [](int) {};
    struct sigaction previous {};
    sigaction(SIGUSR1, &action, &previous);
    std::atomic<bool> sleeping{true};
    pthread_t sleeper = pthread_self();
    std::thread interrupter([&] {
        // A signal about every 5 ms interrupts the 150 ms sleep many times, so a Sleep that
        // returned at the first interruption would end far too early.
        while (sleeping.load()) {
            pthread_kill(sleeper, SIGUSR1);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    auto before = std::chrono::steady_clock::now();
    Sleep(150);
    auto elapsed = std::chrono::steady_clock::now() - before;
    sleeping.store(false);
    interrupter.join();
    // The old action comes back only after the join, when no further signal can be sent.
    sigaction(SIGUSR1, &previous, nullptr);
    EXPECT_GE(elapsed, std::chrono::milliseconds(150));
}

/*
 * Checks how events, semaphores and mutexes become signalled, and what a wait takes from them, for
 * one object and for several. A wait with a time-out of zero serves as a look at the state, but it
 * also takes an auto-reset event, a semaphore count or a mutex when it succeeds, so the order of
 * the checks matters. Threads that wait or release for a test hand their result back as their exit
 * code. The last tests cover names within the process and the use of closed handles.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "platform/kernel/KernelTestSupport.h"

using namespace velmora::test;

namespace {

// With the default of zero it returns at once, WAIT_OBJECT_0 if the object was signalled and
// WAIT_TIMEOUT if not.
DWORD waitOn(HANDLE handle, DWORD milliseconds = 0)
{
    return WaitForSingleObject(handle, milliseconds);
}

}  // namespace

TEST(Event, AutoResetReleasesOneWaiterPerSet)
{
    ScopedHandle event(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    ASSERT_TRUE(event);
    std::atomic<int> released{0};
    auto waiter = [&]() -> DWORD {
        DWORD result = WaitForSingleObject(event.get(), kPatience);
        ++released;
        // Becomes the exit code of the thread, so the test can tell a release from a time-out.
        return result;
    };
    ScopedHandle first(startThread(waiter));
    ScopedHandle second(startThread(waiter));
    HANDLE threads[] = {first.get(), second.get()};

    // It does not matter whether a waiter is already waiting: the event stays set until one of
    // them takes it.
    ASSERT_TRUE(SetEvent(event.get()));
    DWORD ended = WaitForMultipleObjects(2, threads, FALSE, kPatience);
    ASSERT_LT(ended, 2u);
    // Either thread may win. If index 0 ended, 1 - 0 picks the second thread, and if index 1
    // ended, 1 - 1 picks the first.
    HANDLE other = threads[1 - ended];
    EXPECT_EQ(waitOn(other, 100), WAIT_TIMEOUT) << "one set releases one waiter";
    EXPECT_EQ(waitOn(event.get()), WAIT_TIMEOUT) << "and resets the event";

    ASSERT_TRUE(SetEvent(event.get()));
    EXPECT_EQ(waitOn(other, kPatience), WAIT_OBJECT_0);
    // Both threads have ended by now, so the counter is final.
    EXPECT_EQ(released.load(), 2);
    DWORD exitCode = 0;
    ASSERT_TRUE(GetExitCodeThread(other, &exitCode));
    EXPECT_EQ(exitCode, WAIT_OBJECT_0);
}

TEST(Event, ManualResetStaysSetUntilReset)
{
    ScopedHandle event(CreateEventW(nullptr, TRUE, TRUE, nullptr));
    // Waiting twice shows that a successful wait does not reset a manual-reset event.
    EXPECT_EQ(waitOn(event.get()), WAIT_OBJECT_0);
    EXPECT_EQ(waitOn(event.get()), WAIT_OBJECT_0);
    ASSERT_TRUE(ResetEvent(event.get()));
    EXPECT_EQ(waitOn(event.get()), WAIT_TIMEOUT);
}

TEST(Event, PulseReachesTheWaitersAndLeavesTheEventReset)
{
    ScopedHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    ASSERT_TRUE(PulseEvent(event.get()));
    EXPECT_EQ(waitOn(event.get()), WAIT_TIMEOUT) << "a pulse without waiters is lost";

    auto waiter = [&]() -> DWORD { return WaitForSingleObject(event.get(), kPatience); };
    ScopedHandle first(startThread(waiter));
    ScopedHandle second(startThread(waiter));
    HANDLE threads[] = {first.get(), second.get()};
    // The waiters may not be waiting yet when a pulse comes, so pulse until both have been reached.
    DWORD result = WAIT_TIMEOUT;
    for (int attempt = 0; attempt < 1000 && result == WAIT_TIMEOUT; ++attempt) {
        ASSERT_TRUE(PulseEvent(event.get()));
        // A thread that has ended stays signalled, so the two may be reached by different pulses.
        // The loop runs for at most 1000 times 20 ms, about 20 seconds.
        result = WaitForMultipleObjects(2, threads, TRUE, 20);
    }
    ASSERT_EQ(result, WAIT_OBJECT_0);
    for (HANDLE thread : threads) {
        DWORD exitCode = 0;
        GetExitCodeThread(thread, &exitCode);
        EXPECT_EQ(exitCode, WAIT_OBJECT_0) << "released by a pulse, not by the time-out";
    }
    EXPECT_EQ(waitOn(event.get()), WAIT_TIMEOUT);
}

TEST(Semaphore, CountsDownAndRefusesToPassItsMaximum)
{
    // Starts at 2 with a maximum of 3, so two waits succeed and the third finds a count of 0.
    ScopedHandle semaphore(CreateSemaphoreW(nullptr, 2, 3, nullptr));
    ASSERT_TRUE(semaphore);
    EXPECT_EQ(waitOn(semaphore.get()), WAIT_OBJECT_0);
    EXPECT_EQ(waitOn(semaphore.get()), WAIT_OBJECT_0);
    EXPECT_EQ(waitOn(semaphore.get()), WAIT_TIMEOUT);

    LONG previous = -1;
    // Goes from 0 to 3, exactly the maximum, and reports the count from before. One more would
    // make 4, so the next release is refused.
    ASSERT_TRUE(ReleaseSemaphore(semaphore.get(), 3, &previous));
    EXPECT_EQ(previous, 0);
    // Set to a value that no count can have, so a write by the refused call would show.
    previous = -1;
    EXPECT_FALSE(ReleaseSemaphore(semaphore.get(), 1, &previous));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TOO_MANY_POSTS));
    EXPECT_EQ(previous, -1) << "a refused release reports nothing";
    EXPECT_FALSE(ReleaseSemaphore(semaphore.get(), 0, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

    // Exactly three waits succeed, so the refused releases added nothing.
    for (int count = 0; count < 3; ++count) EXPECT_EQ(waitOn(semaphore.get()), WAIT_OBJECT_0);
    EXPECT_EQ(waitOn(semaphore.get()), WAIT_TIMEOUT);
}

TEST(Semaphore, RefusesImpossibleCounts)
{
    struct Counts {
        LONG initial;
        LONG maximum;
    };
    // In turn a negative start, a start above the maximum, a maximum of zero and a negative
    // maximum.
    for (Counts counts : {Counts{-1, 1}, Counts{2, 1}, Counts{0, 0}, Counts{0, -5}}) {
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(CreateSemaphoreW(nullptr, counts.initial, counts.maximum, nullptr), nullptr)
            << counts.initial << "/" << counts.maximum;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
}

TEST(WaitForMultipleObjects, AnyReportsTheFirstSignalledObject)
{
    ScopedHandle first(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    ScopedHandle second(CreateEventW(nullptr, TRUE, TRUE, nullptr));
    ScopedHandle third(CreateEventW(nullptr, TRUE, TRUE, nullptr));
    HANDLE events[] = {first.get(), second.get(), third.get()};
    // The second and third events are both set, and the lower index of the two is reported.
    EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), WAIT_OBJECT_0 + 1);
}

TEST(WaitForMultipleObjects, AllTakesNothingUntilEveryObjectIsSignalled)
{
    ScopedHandle first(CreateEventW(nullptr, FALSE, TRUE, nullptr));
    ScopedHandle second(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    HANDLE events[] = {first.get(), second.get()};
    // Only the first event is set, so the wait for all must time out without taking it.
    EXPECT_EQ(WaitForMultipleObjects(2, events, TRUE, 50), WAIT_TIMEOUT);
    EXPECT_EQ(waitOn(first.get()), WAIT_OBJECT_0) << "the first event was not consumed by the failed wait";

    ASSERT_TRUE(SetEvent(first.get()));
    // The main thread may begin its wait before or after this set; an auto-reset event keeps its
    // state, so both orders work.
    ScopedHandle setter(startThread([&]() -> DWORD { return SetEvent(second.get()); }));
    EXPECT_EQ(WaitForMultipleObjects(2, events, TRUE, kPatience), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForMultipleObjects(2, events, FALSE, 0), WAIT_TIMEOUT) << "both auto-reset events were taken";
}

TEST(WaitForMultipleObjects, TimesOutAfterTheTimeAsked)
{
    ScopedHandle event(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    // Taken before the wait from a clock that does not jump when the system time is changed.
    auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(waitOn(event.get(), 60), WAIT_TIMEOUT);
    EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(60));
}

TEST(WaitForMultipleObjects, FailsOnBadRequests)
{
    ScopedHandle event(CreateEventW(nullptr, TRUE, TRUE, nullptr));
    HANDLE closed = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    ASSERT_TRUE(CloseHandle(closed));
    HANDLE heap = HeapCreate(0, 0, 0);
    HANDLE madeUp = reinterpret_cast<HANDLE>(0x7777770);
    HANDLE twice[] = {event.get(), event.get()};
    HANDLE many[MAXIMUM_WAIT_OBJECTS + 1];
    // Each entry is a valid, signalled event, so only the number of objects can be the reason for
    // the refusal.
    std::fill(std::begin(many), std::end(many), event.get());
    struct Case {
        const char* what;
        DWORD count;
        const HANDLE* handles;
        BOOL waitAll;
        DWORD error;
    };
    const Case cases[] = {
        {"a closed handle", 1, &closed, FALSE, ERROR_INVALID_HANDLE},
        {"no handle", 1, nullptr, FALSE, ERROR_INVALID_PARAMETER},
        {"a heap handle", 1, &heap, FALSE, ERROR_INVALID_HANDLE},
        {"a made-up handle", 1, &madeUp, FALSE, ERROR_INVALID_HANDLE},
        {"zero objects", 0, twice, FALSE, ERROR_INVALID_PARAMETER},
        {"too many objects", MAXIMUM_WAIT_OBJECTS + 1, many, FALSE, ERROR_INVALID_PARAMETER},
        {"one object twice for all", 2, twice, TRUE, ERROR_INVALID_PARAMETER},
    };
    for (const Case& test : cases) {
        // Cleared for each case, so an error left by the one before cannot pass for this one's.
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(WaitForMultipleObjects(test.count, test.handles, test.waitAll, 0), WAIT_FAILED) << test.what;
        EXPECT_EQ(GetLastError(), test.error) << test.what;
    }
    EXPECT_EQ(WaitForMultipleObjects(2, twice, FALSE, 0), WAIT_OBJECT_0) << "one object twice is fine for any";
    HeapDestroy(heap);
}

TEST(Mutex, IsOwnedRecursivelyByOneThread)
{
    // Created as owned, which counts once; the wait below makes it two, so two releases are needed
    // and a third fails.
    ScopedHandle mutex(CreateMutexW(nullptr, TRUE, nullptr));
    ASSERT_TRUE(mutex);
    EXPECT_EQ(waitOn(mutex.get()), WAIT_OBJECT_0) << "the owner takes it again";

    auto tryTake = [&]() -> DWORD { return WaitForSingleObject(mutex.get(), 0); };
    // The last error belongs to each thread, so the releasing thread has to read it itself and
    // return it.
    auto releaseElsewhere = [&]() -> DWORD { return ReleaseMutex(mutex.get()) ? 0 : GetLastError(); };
    auto exitCodeOf = [](HANDLE thread) {
        WaitForSingleObject(thread, kPatience);
        DWORD exitCode = 0;
        GetExitCodeThread(thread, &exitCode);
        return exitCode;
    };
    // The temporary ScopedHandle lives until the end of the full expression, so the thread handle
    // is still open while exitCodeOf uses it.
    EXPECT_EQ(exitCodeOf(ScopedHandle(startThread(tryTake)).get()), WAIT_TIMEOUT);
    EXPECT_EQ(exitCodeOf(ScopedHandle(startThread(releaseElsewhere)).get()), static_cast<DWORD>(ERROR_NOT_OWNER));

    ASSERT_TRUE(ReleaseMutex(mutex.get()));
    EXPECT_EQ(exitCodeOf(ScopedHandle(startThread(tryTake)).get()), WAIT_TIMEOUT) << "still held once";
    ASSERT_TRUE(ReleaseMutex(mutex.get()));
    EXPECT_FALSE(ReleaseMutex(mutex.get()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_OWNER));
}

TEST(Mutex, IsAbandonedWhenItsOwnerEnds)
{
    ScopedHandle mutex(CreateMutexW(nullptr, FALSE, nullptr));
    ScopedHandle other(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    // The thread takes the mutex and ends without releasing it.
    ScopedHandle owner(startThread([&]() -> DWORD { return WaitForSingleObject(mutex.get(), 0); }));
    // The owner must have ended before the mutex can count as abandoned.
    ASSERT_EQ(waitOn(owner.get(), kPatience), WAIT_OBJECT_0);

    HANDLE objects[] = {other.get(), mutex.get()};
    // The event at index 0 is never set, so the result must carry the mutex's index 1 on top of
    // WAIT_ABANDONED_0.
    EXPECT_EQ(WaitForMultipleObjects(2, objects, FALSE, kPatience), WAIT_ABANDONED_0 + 1);
    EXPECT_TRUE(ReleaseMutex(mutex.get())) << "the abandoned mutex now belongs to the waiter";
    // The release made the mutex an ordinary one again, so this wait gives the normal result.
    EXPECT_EQ(waitOn(mutex.get()), WAIT_OBJECT_0) << "abandonment is reported once";
    ReleaseMutex(mutex.get());
}

TEST(NamedObject, NamesOneObjectWithinTheProcess)
{
    ScopedHandle first(CreateEventW(nullptr, TRUE, FALSE, L"shared-event"));
    ASSERT_TRUE(first);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    // Asks for an auto-reset event that starts set, but the name exists, so the first event is
    // opened as it is, manual-reset and not set.
    ScopedHandle second(CreateEventW(nullptr, FALSE, TRUE, L"shared-event"));
    ASSERT_TRUE(second);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(waitOn(second.get()), WAIT_TIMEOUT) << "the existing event keeps its state";
    // Set through one handle and seen through the other: two handles, one object.
    SetEvent(first.get());
    EXPECT_EQ(waitOn(second.get()), WAIT_OBJECT_0);

    SetLastError(ERROR_SUCCESS);
    // Events and semaphores share their names, so a name in use by another kind of object is an
    // error and not a new object.
    EXPECT_EQ(CreateSemaphoreW(nullptr, 0, 1, L"shared-event"), nullptr) << "the name belongs to an event";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(CloseHandle, ClosesOnce)
{
    // A plain HANDLE, because a ScopedHandle would close it once more at the end of the test.
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(event, nullptr);
    EXPECT_TRUE(CloseHandle(event));
    EXPECT_FALSE(CloseHandle(event));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    // A closed handle is refused for other uses as well, not only for a second close.
    EXPECT_FALSE(SetEvent(event));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

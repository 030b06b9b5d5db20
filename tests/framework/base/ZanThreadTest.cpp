/*
 * Checks how threads are started and stopped. The ThreadOnHold cases start real threads but hand
 * ZanThread a fake wait and a fake pause that log their steps in s_steps, so a long time-out costs
 * no real time and the slices can be compared exactly. The fixture resets that log and the fake
 * answer before each of its cases. The ThreadManager cases wait for real: a short procedure
 * reports through a ThreadReport, and the stop has to outlast it.
 */
#include "framework/base/ZanThread.h"

#include "framework/base/ThreadManager.h"

#include <atomic>
#include <gtest/gtest.h>
#include <platform/kernel.h>
#include <string>
#include <thread>
#include <vector>

namespace {

// Stop's waits and pauses, written as "W1000" and "S100".
std::vector<std::string> s_steps;
// The answer recordWait gives; a time-out makes a thread look as if it were still running.
DWORD s_waitAnswer = WAIT_TIMEOUT;

DWORD recordWait(HANDLE, DWORD milliseconds)
{
    s_steps.push_back("W" + std::to_string(milliseconds));
    return s_waitAnswer;
}

void recordSleep(DWORD milliseconds)
{
    s_steps.push_back("S" + std::to_string(milliseconds));
}

// A thread that runs until its event is set.
DWORD waitForEvent(LPVOID parameter)
{
    WaitForSingleObject(static_cast<HANDLE>(parameter), INFINITE);
    return 0;
}

class ThreadOnHold : public testing::Test {
protected:
    void SetUp() override
    {
        s_steps.clear();
        s_waitAnswer = WAIT_TIMEOUT;
        // Manual reset, so one SetEvent in TearDown releases all the threads a case left waiting.
        m_release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        ASSERT_NE(m_release, nullptr);
    }
    // The threads left running end now; the event stays open, since they may still be waking on it.
    void TearDown() override { SetEvent(m_release); }

    HANDLE m_release = nullptr;
};

TEST_F(ThreadOnHold, StopSlicesTheWaitAndGivesUpWithoutKilling)
{
    struct Case {
        DWORD timeout;
        std::vector<std::string> steps;
    };
    const Case cases[] = {
        { 2500, { "W1000", "S100", "W1000", "S100", "W300", "S100" } },
        { 1050, { "W1000", "S100", "W50", "S100" } },
        { 150, { "W150", "S100" } },
        { 0, {} },
    };
    // The pauses count towards the limit: 2500 less two rounds of 1100 leaves a last slice of 300.
    // With 1050, the 50 left after the first slice are still waited for after the pause, and 0
    // does not wait at all.
    for (const Case& c : cases) {
        s_steps.clear();
        ZanThread thread(waitForEvent, recordWait, recordSleep);
        ASSERT_EQ(thread.start(m_release), S_OK);
        // The counter belongs to the class and grows over the cases, so only the difference is
        // compared.
        LONG leftBefore = ZanThread::leftRunningCount();
        EXPECT_EQ(thread.Stop(c.timeout), S_OK);
        EXPECT_EQ(s_steps, c.steps) << c.timeout;
        EXPECT_EQ(ZanThread::leftRunningCount(), leftBefore + 1) << c.timeout;
    }
}

TEST_F(ThreadOnHold, StopWithoutLimitEndsWhenTheThreadDoes)
{
    ZanThread thread(waitForEvent, recordWait, recordSleep);
    ASSERT_EQ(thread.start(m_release), S_OK);
    s_steps.clear();
    // The fake wait reports the end on the third slice.
    auto endOnThirdSlice = [](HANDLE, DWORD milliseconds) -> DWORD {
        s_steps.push_back("W" + std::to_string(milliseconds));
        // Two waits and two pauses come before the third wait, which makes it the fifth entry.
        return s_steps.size() >= 5 ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
    };
    ZanThread unlimited(waitForEvent, endOnThirdSlice, recordSleep);
    ASSERT_EQ(unlimited.start(m_release), S_OK);
    LONG leftBefore = ZanThread::leftRunningCount();
    EXPECT_EQ(unlimited.Stop(INFINITE), S_OK);
    EXPECT_EQ(s_steps, (std::vector<std::string> { "W1000", "S100", "W1000", "S100", "W1000" }));
    EXPECT_EQ(ZanThread::leftRunningCount(), leftBefore);

    s_steps.clear();
    // A failed wait ends even an unlimited stop after one slice, without a pause, and the thread
    // counts as left running.
    s_waitAnswer = WAIT_FAILED;
    EXPECT_EQ(thread.Stop(INFINITE), S_OK);
    EXPECT_EQ(s_steps, std::vector<std::string> { "W1000" });
    EXPECT_EQ(ZanThread::leftRunningCount(), leftBefore + 1);
}

TEST(ZanThread, StartNeedsAProcedure)
{
    ZanThread thread(nullptr);
    EXPECT_EQ(thread.start(nullptr), E_POINTER);
    // Nothing was started, so even a stop without limit returns at once.
    EXPECT_EQ(thread.Stop(INFINITE), S_OK);
}

struct ThreadReport {
    std::atomic<DWORD> threadId = 0;
    std::atomic<bool> finished = false;
};

DWORD reportAndEnd(LPVOID parameter)
{
    auto* report = static_cast<ThreadReport*>(parameter);
    report->threadId = GetCurrentThreadId();
    // Gives the stop something to wait for: without waiting it would return before finished is
    // set.
    Sleep(50);
    report->finished = true;
    return 0;
}

TEST(ThreadManager, StopWaitsForTheThreadAndForgetsIt)
{
    ThreadReport report;
    IZanThread* thread = nullptr;
    ASSERT_EQ(ThreadManager::instance()->startThread(reportAndEnd, &thread, &report), S_OK);
    ASSERT_NE(thread, nullptr);
    // stopThread clears the caller's pointer, so a copy is kept to try the same record a second
    // time.
    IZanThread* stopped = thread;
    EXPECT_EQ(ThreadManager::instance()->stopThread(&thread), S_OK);
    EXPECT_TRUE(report.finished);
    EXPECT_EQ(thread, nullptr);
    EXPECT_NE(report.threadId.load(), 0u);
    thread = stopped;
    EXPECT_EQ(ThreadManager::instance()->stopThread(&thread), E_FAIL) << "the record is no longer registered";
}

TEST(ThreadManager, ArgumentErrors)
{
    ThreadManager* manager = ThreadManager::instance();
    IZanThread* thread = nullptr;
    EXPECT_EQ(manager->startThread(nullptr, &thread, nullptr), E_INVALIDARG);
    EXPECT_EQ(manager->startThread(reportAndEnd, nullptr, nullptr), E_POINTER);
    EXPECT_EQ(manager->stopThread(nullptr), E_INVALIDARG);
    EXPECT_EQ(manager->stopThread(&thread), E_INVALIDARG);

    ZanThread unregistered(reportAndEnd);
    IZanThread* foreign = &unregistered;
    EXPECT_EQ(manager->stopThread(&foreign), E_FAIL);
    EXPECT_EQ(foreign, &unregistered);
}

TEST(ThreadManager, StartsAndStopsFromSeveralThreads)
{
    // The registry outlives the moments it is empty: starts and stops may interleave freely.
    std::vector<std::thread> users;
    std::atomic<int> failures = 0;
    for (int user = 0; user < 4; ++user) {
        users.emplace_back([&] {
            for (int round = 0; round < 25; ++round) {
                // The report lives on this round's stack, so the stop must not return before the
                // thread has made its last write.
                ThreadReport report;
                IZanThread* thread = nullptr;
                if (ThreadManager::instance()->startThread(reportAndEnd, &thread, &report) != S_OK) ++failures;
                if (ThreadManager::instance()->stopThread(&thread) != S_OK || !report.finished) ++failures;
            }
        });
    }
    for (std::thread& user : users)
        user.join();
    EXPECT_EQ(failures, 0);
}

} // namespace

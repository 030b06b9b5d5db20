/*
 * Runs a background worker with jobs that write a letter to a shared log at each run, then checks
 * the order, number and timing of those letters. The tests wait on the log or on a gate instead of
 * guessing when a run happens. A marker job that stays queued shows that the worker has gone on
 * past the job under test. The timing tests fix the tick count, so time moves only when a test or
 * a job body sets it. The last two tests use the free functions submitJob, cancelJob and
 * shutdownBackgroundJobs instead of a manager of their own.
 */
#include "framework/base/BackgroundMgr.h"
#include "framework/base/BackgroundMgrRegistry.h"
#include "framework/base/IBackgroundJob.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <platform/kernel.h>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Everything the jobs of one test record, in the order the worker ran them.
class RunLog {
public:
    // Called on the worker's thread while the test waits on its own, so each access to the string
    // takes the mutex.
    void add(char name)
    {
        std::lock_guard lock(m_mutex);
        m_runs += name;
        m_changed.notify_all();
    }
    // Counts from the start of the log, not from the call: a caller that wants three new runs must
    // pass the present count plus 3. Gives false after 10 seconds, so a worker that never runs the
    // job fails the test instead of hanging it.
    bool waitFor(char name, size_t count)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, 10s, [&] { return countLocked(name) >= count; });
    }
    size_t count(char name)
    {
        std::lock_guard lock(m_mutex);
        return countLocked(name);
    }
    std::string runs()
    {
        std::lock_guard lock(m_mutex);
        return m_runs;
    }

private:
    // The caller must hold m_mutex. It takes no lock itself, because std::mutex is not recursive
    // and both callers already have it.
    size_t countLocked(char name) const { return static_cast<size_t>(std::count(m_runs.begin(), m_runs.end(), name)); }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::string m_runs;
};

// A job owned by the test: its cancel only records the call.
class OwnedJob : public IBackgroundJob {
public:
    using Body = std::function<HRESULT(bool* stampFlag, BackgroundMgr::JobHelper* record)>;

    // The log is kept by reference and must outlive the job. Without a body each run gives S_OK,
    // which leaves the job in the queue.
    OwnedJob(RunLog& log, char name, Body body = {})
        : m_log(log)
        , m_name(name)
        , m_body(std::move(body))
    {
    }

    HRESULT run(bool* stampFlag, BackgroundMgr::JobHelper* record) override
    {
        // Logged before the body runs, so a body already counts its own run: it sees 1 during the
        // first. For the same reason waitFor tells that a run has begun, not that it has ended.
        m_log.add(m_name);
        return m_body ? m_body(stampFlag, record) : S_OK;
    }
    void cancel() override { ++m_cancelled; }

    // Stays 0 when the job is withdrawn with removeJob or cancelJob, and becomes 1 when the
    // manager is destroyed or the jobs are shut down while it is still queued.
    std::atomic<int> m_cancelled = 0;

private:
    RunLog& m_log;
    char m_name;
    Body m_body;
};

// A job with the shared default cancel, which deletes it.
class DefaultJob : public IBackgroundJob {
public:
    explicit DefaultJob(std::atomic<int>& deletions)
        : m_deletions(deletions)
    {
    }
    // The job is gone by the time the test looks, so the count lives in the test and not in the
    // job.
    ~DefaultJob() override { ++m_deletions; }
    HRESULT run(bool*, BackgroundMgr::JobHelper*) override { return S_OK; }

private:
    std::atomic<int>& m_deletions;
};

// Once opened it stays open, so an open that comes before the wait is not lost. The wait gives up
// after 10 seconds, which keeps a failed test from blocking the worker for good.
class Gate {
public:
    void open()
    {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    bool wait()
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, 10s, [&] { return m_open; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
};

// Relies on the run being logged first: with runs = 3 the first two runs give S_OK and the third,
// which sees a count of 3, finishes the job.
HRESULT finishAfter(size_t runs, RunLog& log, char name)
{
    return log.count(name) >= runs ? kBackgroundJobFinished : S_OK;
}

// With the tick count fixed, a job that is not due stays idle however long the worker waits.
class FixedTicks : public testing::Test {
protected:
    void SetUp() override { setTick(100000); }
    void TearDown() override { velmora::platform::setTickCountForTest(false, 0); }
    static void setTick(DWORD tick) { velmora::platform::setTickCountForTest(true, tick); }
    // Long enough for the idle worker to look at its queue many times.
    static void letTheWorkerLook() { std::this_thread::sleep_for(300ms); }
    // The run has returned and the worker has stamped its record.
    static bool waitUntilIdle(BackgroundMgr& manager, IBackgroundJob& job)
    {
        // Needed because the log only shows that a run has begun. If a test moved the tick before
        // the worker had stamped the record, the interval would count from the wrong tick.
        for (int i = 0; i < 10000; ++i) {
            if (!manager.isRunning(&job)) return true;
            std::this_thread::sleep_for(1ms);
        }
        return false;
    }
};

TEST(BackgroundMgr, DueJobsAlternateAndFinishedJobsLeave)
{
    RunLog log;
    Gate secondQueued;
    OwnedJob first(log, 'A', [&](bool*, BackgroundMgr::JobHelper*) {
        // Holds the worker inside A's first run until B is queued. Otherwise A could run two or
        // three times alone and the log would not begin with ABABAB.
        secondQueued.wait();
        return finishAfter(3, log, 'A');
    });
    OwnedJob second(log, 'B', [&](bool*, BackgroundMgr::JobHelper*) { return finishAfter(3, log, 'B'); });
    OwnedJob marker(log, 'M');
    RefPtr<BackgroundMgr> manager(new BackgroundMgr(0));
    ASSERT_EQ(manager->addJob(&first, 0, 0), 1);
    ASSERT_TRUE(log.waitFor('A', 1));
    ASSERT_EQ(manager->addJob(&second, 0, 0), 1);
    secondQueued.open();
    ASSERT_TRUE(log.waitFor('B', 3));

    // A finished job would come up between two runs of a job still queued.
    ASSERT_EQ(manager->addJob(&marker, 0, 0), 1);
    ASSERT_TRUE(log.waitFor('M', 3));
    manager->removeJob(&marker);
    EXPECT_EQ(log.runs().substr(0, 6), "ABABAB");
    EXPECT_EQ(log.count('A'), 3u);
    EXPECT_EQ(log.count('B'), 3u);
    // Neither finishing nor removeJob calls a job's cancel.
    EXPECT_EQ(first.m_cancelled + second.m_cancelled + marker.m_cancelled, 0);
}

TEST_F(FixedTicks, IntervalCountsFromTheEndOfTheRunAcrossTheWrap)
{
    RunLog log;
    OwnedJob job(log, 'J', [&](bool*, BackgroundMgr::JobHelper*) {
        // The first run takes 1000 ms; the second ends just before the tick count wraps.
        setTick(log.count('J') == 1 ? 101000 : 0xFFFFFF00u);
        return S_OK;
    });
    RefPtr<BackgroundMgr> manager(new BackgroundMgr(0));
    manager->addJob(&job, 0, 300);
    ASSERT_TRUE(log.waitFor('J', 1));
    ASSERT_TRUE(waitUntilIdle(*manager, job));

    // The run began at 100000 and ended at 101000, so with an interval of 300 it is due at 101300.
    // Counted from the start it would have been due at 100300 and would run here.
    setTick(101299);
    letTheWorkerLook();
    EXPECT_EQ(log.count('J'), 1u);
    setTick(101300);
    ASSERT_TRUE(log.waitFor('J', 2));
    ASSERT_TRUE(waitUntilIdle(*manager, job));

    // 0xFFFFFF00 is 256 ms short of the wrap, so the other 44 of the 300 ms put the due tick at
    // 0x2C. A plain comparison of ticks, without unsigned subtraction, would go wrong here.
    setTick(0x2B); // 299 ms after 0xFFFFFF00
    letTheWorkerLook();
    EXPECT_EQ(log.count('J'), 2u);
    setTick(0x2C);
    EXPECT_TRUE(log.waitFor('J', 3));
    manager->removeJob(&job);
}

TEST_F(FixedTicks, ClearedStampFlagMakesTheJobDueAtOnce)
{
    RunLog log;
    // The flag is cleared in runs 1 to 3 and set in run 4. The tick stands still and the interval
    // is 60000, so only a cleared flag can bring on runs 2 to 4.
    OwnedJob job(log, 'J', [&](bool* stampFlag, BackgroundMgr::JobHelper*) {
        *stampFlag = log.count('J') >= 4;
        return S_OK;
    });
    RefPtr<BackgroundMgr> manager(new BackgroundMgr(0));
    manager->addJob(&job, 0, 60000);
    ASSERT_TRUE(log.waitFor('J', 4));
    letTheWorkerLook();
    EXPECT_EQ(log.count('J'), 4u) << "a kept stamp waits for the interval";
    manager->removeJob(&job);
}

TEST_F(FixedTicks, FinishedRecordIsErasedByIdentity)
{
    // One job queued twice; its second record finishes, its first one stays.
    RunLog log;
    // Both records share one job, so the body logs the record's argument as a digit to tell their
    // runs apart.
    OwnedJob job(log, 'J', [&](bool*, BackgroundMgr::JobHelper* record) {
        log.add(record->argument() == 1 ? '1' : '2');
        return record->argument() == 2 ? kBackgroundJobFinished : S_OK;
    });
    OwnedJob marker(log, 'M');
    setTick(10000000);
    RefPtr<BackgroundMgr> manager(new BackgroundMgr(0));
    manager->addJob(&job, 1, 3600000);
    manager->addJob(&job, 2, 0);
    manager->addJob(&marker, 0, 0);
    ASSERT_TRUE(log.waitFor('M', 3));
    // Record 2 has no interval and would have run again between the marker's runs had it stayed.
    // Record 1 ran once and cannot be due again while the tick stands still.
    EXPECT_EQ(log.count('2'), 1u);
    EXPECT_EQ(log.count('1'), 1u);

    // Record 1 ran at 10000000, so it is due exactly now. Had the finished run erased the first
    // record of the job instead of its own, this second run would never come.
    setTick(10000000 + 3600000);
    EXPECT_TRUE(log.waitFor('1', 2)) << "the record that did not finish is still queued";
    manager->removeJob(&marker);
    manager->removeJob(&job);
}

TEST(BackgroundMgr, RemovingAJobQueuedTwiceRemovesBothRecords)
{
    // Its remover may delete the job right after: no record of it may stay behind.
    RunLog log;
    auto* job = new OwnedJob(log, 'J');
    OwnedJob marker(log, 'M');
    RefPtr<BackgroundMgr> manager(new BackgroundMgr(0));
    manager->addJob(job, 1, 0);
    manager->addJob(job, 2, 0);
    manager->addJob(&marker, 0, 0);
    ASSERT_TRUE(log.waitFor('J', 2));
    manager->removeJob(job);
    delete job;
    // The marker's count so far is the base for the next waits. The job's runs are read after
    // three more marker runs and compared after another three, so a record left behind would have
    // had its turn.
    size_t marks = log.count('M');
    ASSERT_TRUE(log.waitFor('M', marks + 3));
    size_t jobRuns = log.count('J');
    ASSERT_TRUE(log.waitFor('M', marks + 6));
    EXPECT_EQ(log.count('J'), jobRuns) << "the removed job ran again";
    manager->removeJob(&marker);
}

TEST(BackgroundMgr, SelfDeletingJobIsNotTouchedAfterItsRun)
{
    RunLog log;
    class SelfDeleting : public IBackgroundJob {
    public:
        explicit SelfDeleting(RunLog& log)
            : m_log(log)
        {
        }
        HRESULT run(bool*, BackgroundMgr::JobHelper*) override
        {
            m_log.add('S');
            // No member may be used from here on, so the run is logged before and the return value
            // is a constant.
            delete this;
            return kBackgroundJobFinished;
        }

    private:
        RunLog& m_log;
    };
    // Declared outside the block because it must outlive the manager, whose destruction cancels it
    // while it is still queued.
    OwnedJob marker(log, 'M');
    {
        RefPtr<BackgroundMgr> manager(new BackgroundMgr(0));
        manager->addJob(new SelfDeleting(log), 0, 0);
        manager->addJob(&marker, 0, 0);
        ASSERT_TRUE(log.waitFor('M', 3));
    }
    EXPECT_EQ(log.count('S'), 1u);
    EXPECT_EQ(marker.m_cancelled, 1);
}

TEST(BackgroundMgr, EveryRemoverOfARunningJobWaitsForItsRun)
{
    RunLog log;
    Gate release;
    std::atomic<bool> returned = false;
    OwnedJob job(log, 'J', [&](bool*, BackgroundMgr::JobHelper*) {
        release.wait();
        returned = true;
        return S_OK;
    });
    RefPtr<BackgroundMgr> manager(new BackgroundMgr(0));
    manager->addJob(&job, 0, 0);
    ASSERT_TRUE(log.waitFor('J', 1));
    EXPECT_TRUE(manager->isRunning(&job));

    std::atomic<int> sawReturned = 0;
    auto remove = [&] {
        manager->removeJob(&job);
        // Read only after removeJob has returned. A remover that did not wait for the run would
        // find false and leave the sum below 2.
        if (returned) ++sawReturned;
    };
    std::thread firstRemover(remove);
    std::thread secondRemover(remove);
    // Gives both threads time to enter removeJob while the run is still held at the gate.
    std::this_thread::sleep_for(100ms);
    release.open();
    firstRemover.join();
    secondRemover.join();
    EXPECT_EQ(sawReturned, 2);
    EXPECT_FALSE(manager->isRunning(&job));

    OwnedJob marker(log, 'M');
    manager->addJob(&marker, 0, 0);
    ASSERT_TRUE(log.waitFor('M', 3));
    EXPECT_EQ(log.count('J'), 1u);
    manager->removeJob(&marker);
}

TEST(BackgroundMgr, DestructionCancelsEveryQueuedJob)
{
    RunLog log;
    std::atomic<int> deletions = 0;
    OwnedJob first(log, 'A');
    OwnedJob second(log, 'B');
    {
        RefPtr<BackgroundMgr> manager(new BackgroundMgr(1));
        manager->addJob(&first, 0, 0);
        manager->addJob(&second, 0, 0);
        // The test keeps no pointer to this job: the cancel at the manager's destruction is what
        // deletes it.
        manager->addJob(new DefaultJob(deletions), 0, 0);
        // All three jobs give S_OK and have no interval, so they are still queued when the block
        // ends, whichever of them has run.
        ASSERT_TRUE(log.waitFor('B', 1));
    }
    EXPECT_EQ(first.m_cancelled, 1);
    EXPECT_EQ(second.m_cancelled, 1);
    EXPECT_EQ(deletions, 1) << "the default cancel deletes the job";
}

TEST(BackgroundJobs, CancelJobReturnsAfterTheRunningRun)
{
    RunLog log;
    Gate release;
    std::atomic<bool> returned = false;
    OwnedJob job(log, 'J', [&](bool*, BackgroundMgr::JobHelper*) {
        release.wait();
        returned = true;
        return S_OK;
    });
    OwnedJob marker(log, 'M');
    ASSERT_EQ(submitJob(0, &job, 0, 0), 1);
    ASSERT_TRUE(log.waitFor('J', 1));

    std::atomic<bool> sawReturned = false;
    std::thread canceller([&] {
        cancelJob(&job);
        sawReturned = returned.load();
    });
    std::this_thread::sleep_for(100ms);
    release.open();
    canceller.join();
    EXPECT_TRUE(sawReturned);

    ASSERT_EQ(submitJob(0, &marker, 0, 0), 1);
    ASSERT_TRUE(log.waitFor('M', 3));
    EXPECT_EQ(log.count('J'), 1u) << "a cancelled job is not run again";
    // In spite of its name cancelJob does not call the job's own cancel. It withdraws the job,
    // which stays with its owner.
    EXPECT_EQ(job.m_cancelled, 0);
    cancelJob(&marker);
}

// Nothing here allows new jobs again after the shutdown, so a test that needs submitJob belongs
// above this one.
TEST(BackgroundJobs, ShutdownCancelsQueuedJobsAndRefusesNewOnes)
{
    RunLog log;
    std::atomic<int> deletions = 0;
    OwnedJob owned(log, 'O');
    ASSERT_EQ(submitJob(0, &owned, 0, 0), 1);
    // Submitted with another first argument than the owned job, so the shutdown has to reach both.
    ASSERT_EQ(submitJob(2, new DefaultJob(deletions), 7, 0), 1);
    ASSERT_TRUE(log.waitFor('O', 1));

    shutdownBackgroundJobs();
    EXPECT_EQ(owned.m_cancelled, 1) << "an owned job hears the cancel and stays alive";
    EXPECT_EQ(deletions, 1);

    OwnedJob late(log, 'L');
    EXPECT_EQ(submitJob(0, &late, 0, 0), 0);
    // Cancelling a job that was refused must simply return, and the job's own cancel is not
    // called.
    cancelJob(&late);
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(log.count('L'), 0u);
    EXPECT_EQ(late.m_cancelled, 0);
}

} // namespace

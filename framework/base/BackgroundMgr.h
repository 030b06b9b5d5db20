// A job manager: one worker thread that runs its queued jobs round robin, each paced by its interval.
#pragma once

#include "framework/base/BackgroundMgrThread.h"
#include "framework/base/IBackgroundMgr.h"
#include "framework/base/RefPtr.h"

#include <atomic>
#include <cstdint>
#include <platform/kernel.h>
#include <vector>

class IBackgroundJob;

class BackgroundMgr : public BackgroundMgrThread, public virtual IBackgroundMgr {
public:
    // The record of one queued job. It points to the job without owning it.
    class JobHelper : public RefObject {
    public:
        JobHelper(IBackgroundJob* job, std::int32_t argument, std::uint32_t interval)
            : m_job(job)
            , m_argument(argument)
            , m_interval(interval)
        {
        }

        IBackgroundJob* job() const { return m_job; }
        std::int32_t argument() const { return m_argument; }
        std::uint32_t interval() const { return m_interval; }

    private:
        friend class BackgroundMgr;

        IBackgroundJob* m_job;
        std::int32_t m_argument;
        std::uint32_t m_interval;
        DWORD m_lastRunTick = 0; // guarded by the manager's lock
    };

    // The kind sets the worker's priority: 0 below normal, 1 normal, 2 above normal, any other the default.
    explicit BackgroundMgr(int kind);
    // Stops the worker after its current run and cancels every job still queued.
    ~BackgroundMgr() override;

    int addJob(IBackgroundJob* job, std::int32_t argument, std::uint32_t interval) override;
    bool isRunning(IBackgroundJob* job) override;
    void removeJob(IBackgroundJob* job) override;

protected:
    void run() override;

private:
    // Under the lock: the next due record, or none with waitTime set to the time until the next one is due.
    RefPtr<JobHelper> selectNextJob(DWORD& waitTime);
    void eraseRecord(const JobHelper* record);

    std::vector<RefPtr<JobHelper>> m_jobs;
    std::int32_t m_lastIndex = -1;
    RefPtr<JobHelper> m_current;
    std::atomic<bool> m_stop { false };
    HANDLE m_wakeSemaphore;
    // The hand-over with removers of a running job: the worker releases runEnded once for each remover
    // waiting and then waits on resume, which the last of them releases once the record is erased.
    HANDLE m_runEndedSemaphore;
    HANDLE m_resumeSemaphore;
    LONG m_removersWaiting = 0;
    CRITICAL_SECTION m_lock;
};

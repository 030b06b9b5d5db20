// The process-wide job managers, one per kind, and the calls through which jobs are submitted and cancelled.
//
// Lock order: the registry lock, then a manager's lock. cancelJob keeps the registry lock while it waits for
// a running run, so no run may submit or cancel jobs.
#pragma once

#include "framework/base/BackgroundMgr.h"
#include "framework/base/RefPtr.h"

#include <cstdint>
#include <map>

class IBackgroundJob;

class BackgroundMgrRegistry {
public:
    // Under the registry lock: the registry, created on first use.
    static BackgroundMgrRegistry* instance();
    // Under the registry lock: the manager of a kind, created on first use; null when it cannot be made.
    RefPtr<BackgroundMgr> getOrCreate(int kind);

private:
    friend void cancelJob(IBackgroundJob* job);
    friend void shutdownBackgroundJobs();

    std::map<int, RefPtr<BackgroundMgr>> m_managers;
};

// 1 when queued; 0 after shutdownBackgroundJobs or when refused, and the caller keeps (and deletes) the job.
int submitJob(int kind, IBackgroundJob* job, std::int32_t argument, std::uint32_t interval);
// Takes the job off every manager, waiting for its run when it is running. The job is not deleted.
void cancelJob(IBackgroundJob* job);
// From now on submitJob refuses; the managers are destroyed, cancelling their queued jobs.
void shutdownBackgroundJobs();

// The operations of a job manager.
#pragma once

#include "framework/base/RefObject.h"

#include <cstdint>

class IBackgroundJob;

class IBackgroundMgr : public RefObject {
public:
    // 1 when queued, 0 when refused (the caller keeps the job).
    virtual int addJob(IBackgroundJob* job, std::int32_t argument, std::uint32_t interval) = 0;
    virtual bool isRunning(IBackgroundJob* job) = 0;
    // Takes the job off the queue; when it is running, returns only after that run has returned.
    virtual void removeJob(IBackgroundJob* job) = 0;
};

// A unit of background work that a job manager's worker calls again and again until it has finished.
#pragma once

#include "framework/base/BackgroundMgr.h"

#include <platform/types.h>

// The run result that takes a job off its manager.
inline constexpr HRESULT kBackgroundJobFinished = static_cast<HRESULT>(0x87FF0002);

class IBackgroundJob {
public:
    // The stamp flag comes preset; a job that clears it is due again at once instead of after its interval.
    // A job that has finished may delete itself just before returning kBackgroundJobFinished.
    virtual HRESULT run(bool* stampFlag, BackgroundMgr::JobHelper* record) = 0;
    // Called for a job still queued when its manager goes away. The default deletes the job: a job that
    // another object owns overrides this so that its owner's own deletion stays the only one.
    virtual void cancel() { delete this; }
    virtual ~IBackgroundJob() = default;
};

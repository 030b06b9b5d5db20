/*
 * All four jobs only hand the job thread to runRequests, which takes its work from the filter's
 * queue, so the job that runs need not match the kind of request it serves.
 */
#include "services/phone/ContactsFilterJobs.h"

#include "services/phone/ContactsFilter.h"

HRESULT ContactsInitializeJob::run(bool*, BackgroundMgr::JobHelper*)
{
    m_filter->runRequests();
    return kBackgroundJobFinished;
}

HRESULT ContactsAddFilterJob::run(bool*, BackgroundMgr::JobHelper*)
{
    m_filter->runRequests();
    return kBackgroundJobFinished;
}

HRESULT ContactsRemoveFilterJob::run(bool*, BackgroundMgr::JobHelper*)
{
    m_filter->runRequests();
    return kBackgroundJobFinished;
}

HRESULT ContactsEmptyFilterJob::run(bool*, BackgroundMgr::JobHelper*)
{
    m_filter->runRequests();
    return kBackgroundJobFinished;
}

// The filter's four jobs. A request queues itself in the filter and submits its job unless one of the filter's
// jobs is already queued or running; a run carries out every queued request in order. The filter owns the
// jobs, so cancelling one (its manager going away) never deletes it.
#pragma once

#include <framework/base/IBackgroundJob.h>

class ContactsFilter;

class ContactsFilterJob : public IBackgroundJob {
public:
    explicit ContactsFilterJob(ContactsFilter* filter)
        : m_filter(filter)
    {
    }
    void cancel() override { }

protected:
    ContactsFilter* m_filter;
};

class ContactsInitializeJob final : public ContactsFilterJob {
public:
    using ContactsFilterJob::ContactsFilterJob;
    HRESULT run(bool* stampFlag, BackgroundMgr::JobHelper* record) override;
};

class ContactsAddFilterJob final : public ContactsFilterJob {
public:
    using ContactsFilterJob::ContactsFilterJob;
    HRESULT run(bool* stampFlag, BackgroundMgr::JobHelper* record) override;
};

class ContactsRemoveFilterJob final : public ContactsFilterJob {
public:
    using ContactsFilterJob::ContactsFilterJob;
    HRESULT run(bool* stampFlag, BackgroundMgr::JobHelper* record) override;
};

class ContactsEmptyFilterJob final : public ContactsFilterJob {
public:
    using ContactsFilterJob::ContactsFilterJob;
    HRESULT run(bool* stampFlag, BackgroundMgr::JobHelper* record) override;
};

// The keypad search over the contacts cache: typed letter groups and the contacts that still match them.
// Requests run as jobs on the shared job thread, in the order given; every step over the match list, whether
// a job's or the caller's own (reset, applyLetterGroup), runs alone. Iterators walk a copy of the list.
#pragma once

#include "services/phone/ContactEntry.h"
#include "services/phone/ContactsFilterJobs.h"
#include "services/phone/ContactsResultIterator.h"
#include "services/phone/IContactsCacheListener.h"
#include "services/phone/SyncStringList.h"

#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class ContactsFilter {
public:
    enum class Request { Initialize, AddGroup, RemoveGroup, Empty };

    // The listener is not owned and may be null; fields: the search fields (kAllContactFields for all).
    ContactsFilter(IContactsCacheListener* listener, DWORD fields);
    ~ContactsFilter();
    ContactsFilter(const ContactsFilter&) = delete;
    ContactsFilter& operator=(const ContactsFilter&) = delete;

    // Each request is queued with its tag; its report (count, tag) comes on the job thread. A request that the
    // job manager refuses is dropped without a report.
    void initialize(int tag);
    void addFilter(const std::wstring& group, int tag);
    void removeFilter(int tag);
    void emptyFilter(int tag);

    // On the caller's thread, after any running step: no groups, every contact a match, no report.
    void reset();
    int getFilterDepth() const;
    // Adds the group and narrows the matches; the number of matching contacts.
    int applyLetterGroup(const std::wstring& group);
    // The fields among the given ones (and the filter's own) that match all groups.
    DWORD matchContact(const std::vector<std::wstring>& groups, IContact* contact, DWORD fields) const;

    ContactsResultIterator begin();
    ContactsResultIterator end();
    // The entry with that object id whatever its mask, or the end.
    ContactsResultIterator find(LONG oid);

    // Cancels the jobs (waiting for a running one) and forgets the groups, the requests and the matches.
    void destroy();

    // A job's run: carries out the queued requests in order until none is left.
    void runRequests();

private:
    struct PendingRequest {
        Request kind;
        std::wstring group;
        int tag;
    };
    using Entries = std::vector<ContactEntry>;

    void submit(Request kind, IBackgroundJob* job, const std::wstring& group, int tag);
    std::optional<PendingRequest> takeRequestOrFinish();
    std::optional<int> runStep(Request kind, const std::wstring& group);
    int addGroupStep(const std::wstring& group);
    std::optional<int> removeGroupStep();
    int showAllStep();
    Entries allContacts() const;
    Entries indexMatches(const std::wstring& group) const;
    std::shared_ptr<const Entries> matches() const;
    void publish(Entries entries);
    static int countMatches(const Entries& entries);

    IContactsCacheListener* m_listener;
    DWORD m_fields;
    SyncStringList m_groups;
    ContactsInitializeJob m_initializeJob { this };
    ContactsAddFilterJob m_addJob { this };
    ContactsRemoveFilterJob m_removeJob { this };
    ContactsEmptyFilterJob m_emptyJob { this };

    std::mutex m_requestLock;
    std::deque<PendingRequest> m_requests;
    // A job of this filter is queued or running. Only one ever is: the manager neither keeps the order of
    // several queued jobs nor takes every record of a job queued twice off its queue when it is cancelled.
    bool m_jobActive = false;
    // Held for a whole step, so steps never overlap.
    std::mutex m_stepLock;
    // Guards only the pointer; a published list is never changed.
    mutable std::mutex m_publishLock;
    std::shared_ptr<const Entries> m_matches;
};

/*
 * Narrows the contacts step by step, where each group lists the characters accepted at one
 * position. Requests wait in a queue that one background job at a time works off, and each step
 * runs under m_stepLock. A step builds a new list and publishes it whole, so iterators keep
 * reading the list they started with. Entries whose mask has dropped to 0 stay in the list,
 * because removing a group may bring them back.
 */
#include "services/phone/ContactsFilter.h"

#include "services/phone/ContactFields.h"
#include "services/phone/ContactsCache.h"

#include <cwctype>
#include <framework/base/BackgroundMgrRegistry.h>
#include <unordered_map>

namespace {

// Every job of the phone pages goes to the shared manager.
constexpr int kSharedJobKind = 0;

wchar_t upper(wchar_t character)
{
    return static_cast<wchar_t>(std::towupper(static_cast<wint_t>(character)));
}

bool groupHolds(const std::wstring& group, wchar_t character)
{
    for (wchar_t member : group)
        if (upper(member) == upper(character)) return true;
    return false;
}

bool nameMatches(const std::vector<std::wstring>& groups, const std::wstring& text)
{
    // Each group needs its own character, so a text shorter than the groups cannot match. Groups
    // "abc" and "def" accept "Beth": B is in the first, e in the second.
    if (text.empty() || text.size() < groups.size()) return false;
    for (size_t index = 0; index < groups.size(); ++index)
        if (!groupHolds(groups[index], text[index])) return false;
    return true;
}

// Separators in numbers are skipped; a leading "+" is consumed by a first group that holds it.
bool numberMatches(const std::vector<std::wstring>& groups, const std::wstring& text)
{
    if (text.empty()) return false;
    size_t position = 0;
    size_t group = 0;
    // Groups "0+" and "4" accept "+49" this way. If the first group has no plus, the loop below
    // skips the plus like any separator, so a first group "4" accepts "+49" too.
    if (!groups.empty() && text[0] == L'+' && groups[0].find(L'+') != std::wstring::npos) {
        position = 1;
        group = 1;
    }
    for (; group < groups.size(); ++group) {
        while (position < text.size() && !std::iswdigit(static_cast<wint_t>(text[position])))
            ++position;
        if (position == text.size()) return false;
        if (groups[group].find(text[position]) == std::wstring::npos) return false;
        ++position;
    }
    return true;
}

velmora::platform::ComPtr<IPOutlookApp> cacheApplication()
{
    ContactsCache* cache = ContactsCache::instance();
    return cache ? cache->application() : velmora::platform::ComPtr<IPOutlookApp>();
}

} // namespace

// Starts with an empty list rather than null, so matches() can be dereferenced before the first
// step.
ContactsFilter::ContactsFilter(IContactsCacheListener* listener, DWORD fields)
    : m_listener(listener)
    , m_fields(fields & kAllContactFields)
    , m_matches(std::make_shared<const Entries>())
{
}

ContactsFilter::~ContactsFilter()
{
    destroy();
}

void ContactsFilter::initialize(int tag)
{
    submit(Request::Initialize, &m_initializeJob, {}, tag);
}

void ContactsFilter::addFilter(const std::wstring& group, int tag)
{
    submit(Request::AddGroup, &m_addJob, group, tag);
}

void ContactsFilter::removeFilter(int tag)
{
    submit(Request::RemoveGroup, &m_removeJob, {}, tag);
}

void ContactsFilter::emptyFilter(int tag)
{
    submit(Request::Empty, &m_emptyJob, {}, tag);
}

void ContactsFilter::submit(Request kind, IBackgroundJob* job, const std::wstring& group, int tag)
{
    {
        std::lock_guard lock(m_requestLock);
        m_requests.push_back({ kind, group, tag });
        // runRequests takes requests of every kind, so a job that is already active will pick this
        // one up.
        if (m_jobActive) return;
        m_jobActive = true;
    }
    // Called without m_requestLock, which takeRequestOrFinish needs as soon as the job runs.
    if (submitJob(kSharedJobKind, job, 0, 0) == 1) return;
    std::lock_guard lock(m_requestLock);
    // No job will come, so everything queued is dropped, including requests that other callers
    // added meanwhile. Clearing the flag lets the next request try again.
    m_requests.clear();
    m_jobActive = false;
}

std::optional<ContactsFilter::PendingRequest> ContactsFilter::takeRequestOrFinish()
{
    std::lock_guard lock(m_requestLock);
    // The check and the clearing of the flag share one lock. A new request is therefore either
    // seen here or finds the flag false and submits a job; none is left behind in between.
    if (m_requests.empty()) {
        m_jobActive = false;
        return std::nullopt;
    }
    PendingRequest request = std::move(m_requests.front());
    m_requests.pop_front();
    return request;
}

void ContactsFilter::runRequests()
{
    while (std::optional<PendingRequest> request = takeRequestOrFinish()) {
        std::optional<int> count = runStep(request->kind, request->group);
        // Both locks are free here, so the listener may queue further requests. A step without a
        // count, such as a removal with no group left, is not reported.
        if (count && m_listener) m_listener->onResults(*count, request->tag);
    }
}

std::optional<int> ContactsFilter::runStep(Request kind, const std::wstring& group)
{
    std::lock_guard step(m_stepLock);
    switch (kind) {
    case Request::Initialize:
        return showAllStep();
    case Request::AddGroup:
        return addGroupStep(group);
    case Request::RemoveGroup:
        return removeGroupStep();
    case Request::Empty:
        m_groups.clear();
        showAllStep();
        // The list holds all contacts again, but the count reported for this request is 0.
        return 0;
    }
    return std::nullopt;
}

void ContactsFilter::reset()
{
    std::lock_guard step(m_stepLock);
    m_groups.clear();
    showAllStep();
}

int ContactsFilter::getFilterDepth() const
{
    return static_cast<int>(m_groups.size());
}

int ContactsFilter::applyLetterGroup(const std::wstring& group)
{
    // Runs the step on the calling thread and returns the count directly, without the queue or the
    // listener.
    std::lock_guard step(m_stepLock);
    return addGroupStep(group);
}

// The caller holds m_stepLock, which keeps m_groups and the published list in step with each
// other.
int ContactsFilter::addGroupStep(const std::wstring& group)
{
    if (group.empty()) return countMatches(*matches());
    m_groups.pushBack(group);
    std::vector<std::wstring> groups = m_groups.copy();
    if (groups.size() == 1) {
        Entries found = indexMatches(group);
        int count = static_cast<int>(found.size());
        publish(std::move(found));
        return count;
    }
    // Works on a copy, because the published list is const and may be in use by iterators.
    Entries narrowed = *matches();
    ContactsCache* cache = ContactsCache::instance();
    for (ContactEntry& entry : narrowed) {
        // A field that failed with fewer groups cannot match with more, so an entry without any
        // field left need not be fetched.
        if (entry.mask == 0 || !cache) continue;
        velmora::platform::ComPtr<IContact> contact = cache->fetchContact(entry.oid);
        if (contact) entry.mask = matchContact(groups, contact.get(), entry.mask);
    }
    int count = countMatches(narrowed);
    publish(std::move(narrowed));
    return count;
}

std::optional<int> ContactsFilter::removeGroupStep()
{
    if (m_groups.size() == 0) return std::nullopt;
    m_groups.popBack();
    std::vector<std::wstring> groups = m_groups.copy();
    // The list holds just the contacts that matched the first group, so once that group is gone it
    // has to be read anew from the cache.
    if (groups.empty()) return showAllStep();
    Entries widened = *matches();
    ContactsCache* cache = ContactsCache::instance();
    for (ContactEntry& entry : widened) {
        // Fields that matched more groups still match fewer, so only the failed ones are read
        // again. With m_fields 0x103 and mask 0x001, 0x102 is tested; if 0x100 now matches, the
        // mask becomes 0x101.
        DWORD failed = ~entry.mask & m_fields;
        if (failed == 0 || !cache) continue;
        velmora::platform::ComPtr<IContact> contact = cache->fetchContact(entry.oid);
        if (contact) entry.mask |= matchContact(groups, contact.get(), failed);
    }
    int count = countMatches(widened);
    publish(std::move(widened));
    return count;
}

int ContactsFilter::showAllStep()
{
    Entries all = allContacts();
    int count = static_cast<int>(all.size());
    publish(std::move(all));
    return count;
}

ContactsFilter::Entries ContactsFilter::allContacts() const
{
    Entries all;
    if (ContactsCache* cache = ContactsCache::instance()) cache->getContacts(all);
    return all;
}

// The first group is answered from the cache's first-character index alone.
ContactsFilter::Entries ContactsFilter::indexMatches(const std::wstring& group) const
{
    Entries found;
    ContactsCache* cache = ContactsCache::instance();
    if (!cache) return found;
    // Maps an object id to its place in found. A contact can appear under several characters of
    // the group, for example by first name under one and by last name under another; its masks are
    // then merged into one entry.
    std::unordered_map<LONG, size_t> positions;
    for (wchar_t character : group) {
        for (const ContactEntry& entry : cache->indexEntries(character)) {
            DWORD mask = entry.mask & m_fields;
            if (mask == 0) continue;
            auto [position, added] = positions.emplace(entry.oid, found.size());
            if (added)
                found.push_back({ entry.oid, mask });
            else
                found[position->second].mask |= mask;
        }
    }
    return found;
}

DWORD ContactsFilter::matchContact(const std::vector<std::wstring>& groups, IContact* contact, DWORD fields) const
{
    // Starts from the requested fields and only takes bits away, so the result never holds a field
    // the caller did not ask about.
    DWORD result = fields & m_fields;
    for (const ContactField& field : kContactFields) {
        if ((result & field.bit) == 0) continue;
        std::optional<std::wstring> text = readContactText(contact, field.read);
        if (!text) continue;
        bool matches = field.isNumber ? numberMatches(groups, *text) : nameMatches(groups, *text);
        if (!matches) result &= ~field.bit;
    }
    return result;
}

std::shared_ptr<const ContactsFilter::Entries> ContactsFilter::matches() const
{
    std::lock_guard lock(m_publishLock);
    // The returned pointer keeps this list alive even if publish replaces it right afterwards.
    return m_matches;
}

void ContactsFilter::publish(Entries entries)
{
    // The new list is built before locking, so readers do not wait for the allocation.
    auto published = std::make_shared<const Entries>(std::move(entries));
    std::lock_guard lock(m_publishLock);
    m_matches = std::move(published);
}

int ContactsFilter::countMatches(const Entries& entries)
{
    int count = 0;
    for (const ContactEntry& entry : entries)
        if (entry.mask != 0) ++count;
    return count;
}

ContactsResultIterator ContactsFilter::begin()
{
    return ContactsResultIterator(matches(), 0, cacheApplication(), true);
}

ContactsResultIterator ContactsFilter::end()
{
    return ContactsResultIterator();
}

ContactsResultIterator ContactsFilter::find(LONG oid)
{
    std::shared_ptr<const Entries> entries = matches();
    // The position belongs to this one list, so the iterator is given the same list and not a
    // fresh one from matches().
    for (size_t position = 0; position < entries->size(); ++position)
        if ((*entries)[position].oid == oid)
            return ContactsResultIterator(entries, position, cacheApplication(), false);
    return end();
}

void ContactsFilter::destroy()
{
    {
        std::lock_guard lock(m_requestLock);
        // Emptied before cancelling, so a job still running finds nothing more to take after its
        // current step.
        m_requests.clear();
    }
    for (IBackgroundJob* job : { static_cast<IBackgroundJob*>(&m_emptyJob), static_cast<IBackgroundJob*>(&m_removeJob),
             static_cast<IBackgroundJob*>(&m_addJob), static_cast<IBackgroundJob*>(&m_initializeJob) })
        cancelJob(job);
    {
        std::lock_guard lock(m_requestLock);
        // Requests may have arrived during the cancelling; the flag is reset here so that a later
        // request submits a job again.
        m_requests.clear();
        m_jobActive = false;
    }
    // Waits for a step still in progress, which would otherwise publish its list after the empty
    // one.
    std::lock_guard step(m_stepLock);
    m_groups.clear();
    publish({});
}

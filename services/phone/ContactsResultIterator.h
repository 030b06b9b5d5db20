// Walks a filter's matches (entries whose mask is not 0) over a copy of the match list taken when it was made,
// so a job that changes the list meanwhile cannot pull it away.
#pragma once

#include "services/phone/ContactEntry.h"

#include <memory>
#include <platform/comptr.h>
#include <platform/pimstore.h>
#include <vector>

struct ContactsResultHolder {
    velmora::platform::ComPtr<IContact> item; // null when the contact cannot be fetched
    DWORD mask = 0;
};

class ContactsResultIterator {
public:
    // The end iterator.
    ContactsResultIterator() = default;
    // At position, or the first match after it when skipEmpty.
    ContactsResultIterator(std::shared_ptr<const std::vector<ContactEntry>> entries, size_t position,
        velmora::platform::ComPtr<IPOutlookApp> application, bool skipEmpty);

    // The contact is fetched by its object id when first asked for.
    const ContactsResultHolder& current();
    LONG oid() const;
    ContactsResultIterator& next();
    ContactsResultIterator postIncrement();
    bool notEqual(const ContactsResultIterator& other) const;

private:
    bool atEnd() const;
    void skipEmptyEntries();

    std::shared_ptr<const std::vector<ContactEntry>> m_entries;
    size_t m_position = 0;
    velmora::platform::ComPtr<IPOutlookApp> m_application;
    ContactsResultHolder m_holder;
    bool m_fetched = false;
};

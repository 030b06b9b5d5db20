/*
 * Steps through a shared match list by position, passing over entries with mask 0, and fetches a
 * contact only when current is called; next drops the fetched contact so that the following call
 * loads the new one.
 */
#include "services/phone/ContactsResultIterator.h"

using velmora::platform::ComPtr;

ContactsResultIterator::ContactsResultIterator(std::shared_ptr<const std::vector<ContactEntry>> entries,
    size_t position, ComPtr<IPOutlookApp> application, bool skipEmpty)
    : m_entries(std::move(entries))
    , m_position(position)
    , m_application(std::move(application))
{
    if (skipEmpty) skipEmptyEntries();
}

bool ContactsResultIterator::atEnd() const
{
    return !m_entries || m_position >= m_entries->size();
}

void ContactsResultIterator::skipEmptyEntries()
{
    while (!atEnd() && (*m_entries)[m_position].mask == 0)
        ++m_position;
}

const ContactsResultHolder& ContactsResultIterator::current()
{
    // A failed fetch also counts as fetched and is not tried again at this position. At the end
    // the holder stays empty, with mask 0.
    if (m_fetched || atEnd()) return m_holder;
    m_fetched = true;
    m_holder.mask = (*m_entries)[m_position].mask;
    ComPtr<IUnknown> item;
    if (m_application && SUCCEEDED(m_application->GetItemFromOid(static_cast<CEOID>(oid()), item.address())))
        item.queryInterface(m_holder.item);
    return m_holder;
}

LONG ContactsResultIterator::oid() const
{
    return atEnd() ? 0 : (*m_entries)[m_position].oid;
}

ContactsResultIterator& ContactsResultIterator::next()
{
    m_holder = {};
    m_fetched = false;
    if (atEnd()) return *this;
    ++m_position;
    skipEmptyEntries();
    return *this;
}

ContactsResultIterator ContactsResultIterator::postIncrement()
{
    ContactsResultIterator previous = *this;
    next();
    return previous;
}

bool ContactsResultIterator::notEqual(const ContactsResultIterator& other) const
{
    // Two iterators at their end are equal whatever lists they hold, so a default-made one can
    // close a walk.
    if (atEnd() || other.atEnd()) return atEnd() != other.atEnd();
    return m_entries != other.m_entries || m_position != other.m_position;
}

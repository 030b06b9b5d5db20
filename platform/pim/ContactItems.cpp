/*
 * Gives access by number to the contacts of a shared snapshot, making a new ContactItem for each
 * request.
 */
#include "pim/ContactItems.h"

#include "pim/ContactItem.h"

namespace velmora::platform {

IPOutlookItemCollection* ContactItems::create(std::shared_ptr<const ContactSnapshot> snapshot)
{
    return new (std::nothrow) ContactItems(std::move(snapshot));
}

HRESULT ContactItems::get_Count(int* count)
{
    if (!count) return E_POINTER;
    *count = static_cast<int>(m_snapshot->contacts.size());
    return S_OK;
}

HRESULT ContactItems::Item(int index, IUnknown** item)
{
    if (!item) return E_POINTER;
    *item = nullptr;
    // Indexes run from 1 to the count: with three contacts, 3 is the last, at vector position 2,
    // while 0 and 4 are refused. Testing below 1 first keeps a negative index from becoming a huge
    // size_t.
    if (index < 1 || static_cast<size_t>(index) > m_snapshot->contacts.size()) return E_INVALIDARG;
    *item = ContactItem::create(m_snapshot->contacts[static_cast<size_t>(index) - 1]);
    return *item ? S_OK : E_OUTOFMEMORY;
}

} // namespace velmora::platform

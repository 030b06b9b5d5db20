/*
 * Serves as the folder object that leads from a contact snapshot to its item collection; each
 * get_Items call makes a new collection over the same snapshot, which the caller must release.
 */
#include "pim/ContactsFolder.h"

#include "pim/ContactItems.h"

namespace velmora::platform {

IFolder* ContactsFolder::create(std::shared_ptr<const ContactSnapshot> snapshot)
{
    return new (std::nothrow) ContactsFolder(std::move(snapshot));
}

HRESULT ContactsFolder::get_Items(IPOutlookItemCollection** items)
{
    if (!items) return E_POINTER;
    *items = ContactItems::create(m_snapshot);
    return *items ? S_OK : E_OUTOFMEMORY;
}

} // namespace velmora::platform

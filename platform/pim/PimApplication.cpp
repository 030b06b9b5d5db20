/*
 * Loads the contact store into an immutable snapshot at log-on and answers folder and item
 * requests from it. Logon builds the snapshot aside and then swaps it in under the lock; Logoff
 * drops it. Requests take their own shared reference first, so a log-off or a new log-on in
 * another thread cannot pull the data from under them. Without a snapshot, that is before Logon or
 * after Logoff, they return E_UNEXPECTED.
 */
#include "pim/PimApplication.h"

#include "pim/ContactItem.h"
#include "pim/ContactStore.h"
#include "pim/ContactsFolder.h"
#include "platform/kernel.h"

namespace velmora::platform {
namespace {

// Exists for its initializer, which registers the class while static objects are being set up; the
// stored result is not read here.
[[maybe_unused]] const HRESULT s_registered = registerComClass(CLSID_Application, &createComObject<PimApplication>);

} // namespace

HRESULT PimApplication::Logon(LONG)
{
    std::optional<std::filesystem::path> path = ContactStore::defaultPath();
    if (!path) return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
    ContactStore store;
    if (!store.open(*path)) return HRESULT_FROM_WIN32(GetLastError());
    std::optional<std::vector<StoredContact>> contacts = store.all();
    if (!contacts) return HRESULT_FROM_WIN32(GetLastError());
    auto snapshot = std::make_shared<ContactSnapshot>();
    for (StoredContact& contact : *contacts) {
        // The position is taken before the contact is appended, so it equals the index the contact
        // is about to get: the first one gets 0.
        snapshot->positions.emplace(contact.oid, snapshot->contacts.size());
        snapshot->contacts.push_back(std::make_shared<const StoredContact>(std::move(contact)));
    }
    // Locked only for the swap, so a slow store does not hold up other callers. The early returns
    // above leave an earlier snapshot in place.
    std::lock_guard lock(m_lock);
    m_snapshot = std::move(snapshot);
    return S_OK;
}

HRESULT PimApplication::Logoff()
{
    std::lock_guard lock(m_lock);
    m_snapshot.reset();
    return S_OK;
}

std::shared_ptr<const ContactSnapshot> PimApplication::snapshot()
{
    // The mutex is not recursive, so this must not be called while m_lock is already held.
    std::lock_guard lock(m_lock);
    return m_snapshot;
}

HRESULT PimApplication::GetDefaultFolder(int folderKind, IFolder** folder)
{
    if (!folder) return E_POINTER;
    *folder = nullptr;
    if (folderKind != olFolderContacts) return E_INVALIDARG;
    std::shared_ptr<const ContactSnapshot> contacts = snapshot();
    if (!contacts) return E_UNEXPECTED;
    *folder = ContactsFolder::create(std::move(contacts));
    return *folder ? S_OK : E_OUTOFMEMORY;
}

HRESULT PimApplication::GetItemFromOid(CEOID oid, IUnknown** item)
{
    if (!item) return E_POINTER;
    *item = nullptr;
    std::shared_ptr<const ContactSnapshot> contacts = snapshot();
    if (!contacts) return E_UNEXPECTED;
    auto found = contacts->positions.find(oid);
    // The search covers the snapshot, so a contact stored after log-on is not found until the next
    // Logon.
    if (found == contacts->positions.end()) return E_INVALIDARG;
    *item = ContactItem::create(contacts->contacts[found->second]);
    return *item ? S_OK : E_OUTOFMEMORY;
}

} // namespace velmora::platform

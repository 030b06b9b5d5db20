/*
 * Holds one logged-on session with the contacts object model and a list and index read from it.
 * The constructor connects, and the first request for contacts or index entries loads everything
 * in one pass. Callers get copies, which stay valid after the lock is released. A failed
 * connection leaves an empty cache that still answers.
 */
#include "services/phone/ContactsCache.h"

#include "services/phone/ContactFields.h"

#include <cwctype>
#include <mutex>
#include <new>

using velmora::platform::ComPtr;

namespace {

// The contacts lock: constant-initialised, so it exists before any code runs and outlives it.
std::mutex s_contactsLock;
ContactsCache* s_instance = nullptr;

} // namespace

ContactsCache* ContactsCache::instance()
{
    std::lock_guard lock(s_contactsLock);
    if (!s_instance) s_instance = new (std::nothrow) ContactsCache();
    return s_instance;
}

void ContactsCache::destroy()
{
    std::lock_guard lock(s_contactsLock);
    // The lock is not recursive, so neither the destructor nor the constructor, which instance()
    // runs under it, may take it.
    delete s_instance;
    s_instance = nullptr;
}

ContactsCache::ContactsCache()
{
    connect();
}

ContactsCache::~ContactsCache()
{
    // The collection and the folder come from the session, so they are released before it logs
    // off.
    m_items.reset();
    m_folder.reset();
    if (m_application) m_application->Logoff();
}

// Any failure leaves the cache without an application and so without contacts.
void ContactsCache::connect()
{
    ComPtr<IPOutlookApp> application;
    if (FAILED(CoCreateInstance(
            CLSID_Application, nullptr, CLSCTX_INPROC_SERVER, IID_IPOutlookApp, application.voidAddress())))
        return;
    if (FAILED(application->Logon(0))) return;
    // The order matters: each call uses the object the one before it delivered, and the first
    // failure stops the chain.
    bool connected = SUCCEEDED(application->GetDefaultFolder(olFolderContacts, m_folder.address()))
        && SUCCEEDED(m_folder->get_Items(m_items.address())) && SUCCEEDED(m_items->get_Count(&m_count));
    if (!connected) {
        m_items.reset();
        m_folder.reset();
        m_count = 0;
        application->Logoff();
        return;
    }
    // Set last, so a non-null m_application means that the folder, items and count are there too.
    m_application = application;
}

void ContactsCache::getContacts(std::vector<ContactEntry>& list)
{
    std::lock_guard lock(s_contactsLock);
    loadLocked();
    if (&list != &m_entries) list = m_entries;
}

std::vector<ContactEntry> ContactsCache::indexEntries(wchar_t character)
{
    std::lock_guard lock(s_contactsLock);
    loadLocked();
    // Uses the same upper-case conversion as indexCharacter, otherwise lower-case input would miss
    // its key.
    auto found = m_index.find(static_cast<wchar_t>(std::towupper(static_cast<wint_t>(character))));
    if (found == m_index.end()) return {};
    return found->second;
}

ComPtr<IContact> ContactsCache::fetchContact(LONG oid)
{
    ComPtr<IContact> contact;
    if (!m_application) return contact;
    ComPtr<IUnknown> item;
    if (FAILED(m_application->GetItemFromOid(static_cast<CEOID>(oid), item.address()))) return contact;
    item.queryInterface(contact);
    return contact;
}

ComPtr<IPOutlookApp> ContactsCache::application()
{
    return m_application;
}

// Reads every contact once: its object id for the entry list and its fields for the index.
void ContactsCache::loadLocked()
{
    if (m_loaded) return;
    // Set before reading, so a load that finds nothing is not repeated on later calls.
    m_loaded = true;
    if (!m_items) return;
    // The collection counts from 1. A contact that cannot be read is left out of both the list and
    // the index.
    for (int index = 1; index <= m_count; ++index) {
        ComPtr<IUnknown> item;
        ComPtr<IContact> contact;
        LONG oid = 0;
        if (FAILED(m_items->Item(index, item.address())) || FAILED(item.queryInterface(contact))
            || FAILED(contact->get_Oid(&oid)))
            continue;
        m_entries.push_back({ oid, kAllContactFields });
        indexContact(oid, contact.get());
    }
}

void ContactsCache::indexContact(LONG oid, IContact* contact)
{
    for (const ContactField& field : kContactFields) {
        std::optional<std::wstring> text = readContactText(contact, field.read);
        if (!text || text->empty()) continue;
        if (!field.isNumber) {
            indexCharacter((*text)[0], oid, field.bit);
            continue;
        }
        // A number with a plus is filed under the plus and its first digit: "+49 30" under '+' and
        // '4', "(030)" under '0' alone.
        if ((*text)[0] == L'+') indexCharacter(L'+', oid, field.bit);
        for (wchar_t character : *text) {
            if (!std::iswdigit(static_cast<wint_t>(character))) continue;
            indexCharacter(character, oid, field.bit);
            break;
        }
    }
}

// A contact's fields are indexed one after another, so its entry, when a key has one, is that key's last.
void ContactsCache::indexCharacter(wchar_t character, LONG oid, DWORD field)
{
    std::vector<ContactEntry>& list = m_index[static_cast<wchar_t>(std::towupper(static_cast<wint_t>(character)))];
    // Comparing with the last entry alone keeps one entry per contact and key: a first and last
    // name with the same initial merge into one mask.
    if (!list.empty() && list.back().oid == oid) {
        list.back().mask |= field;
        return;
    }
    list.push_back({ oid, field });
}

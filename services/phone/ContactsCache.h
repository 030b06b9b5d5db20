// All contacts of the device, read once from the contacts object model, with an index of the first characters
// of their names and numbers. One instance; the contacts lock guards its creation, loading, index and end.
#pragma once

#include "services/phone/ContactEntry.h"

#include <map>
#include <platform/comptr.h>
#include <platform/pimstore.h>
#include <vector>

class ContactsCache {
public:
    // The cache, made on first use; null when it cannot be allocated. The calling thread has COM initialised.
    static ContactsCache* instance();
    // Releases the object model and deletes the cache; the next instance() makes a new one.
    static void destroy();

    // Loads on first use, then copies every contact with all fields (nothing when list is the cache's own).
    void getContacts(std::vector<ContactEntry>& list);
    // The entries whose fields start with the character (compared in upper case); loads on first use.
    std::vector<ContactEntry> indexEntries(wchar_t character);
    // The contact with that object id, or null.
    velmora::platform::ComPtr<IContact> fetchContact(LONG oid);
    velmora::platform::ComPtr<IPOutlookApp> application();

private:
    ContactsCache();
    ~ContactsCache();

    void connect();
    void loadLocked();
    void indexContact(LONG oid, IContact* contact);
    void indexCharacter(wchar_t character, LONG oid, DWORD field);

    velmora::platform::ComPtr<IPOutlookApp> m_application;
    velmora::platform::ComPtr<IFolder> m_folder;
    velmora::platform::ComPtr<IPOutlookItemCollection> m_items;
    int m_count = 0;
    bool m_loaded = false;
    std::vector<ContactEntry> m_entries;
    std::map<wchar_t, std::vector<ContactEntry>> m_index;
};

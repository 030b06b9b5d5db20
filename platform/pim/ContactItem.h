// One contact of the store as IContact and IItem.
#pragma once

#include "platform/comobject.h"
#include "platform/pimstore.h"

#include <memory>
#include <string>

namespace velmora::platform {

// Has no setters: the contact is const and shared, and several items may stand for the same one.
// Being reference counted, an item is made with create and not on the stack.
class ContactItem final : public ComObject<IContact, IItem> {
public:
    static IContact* create(std::shared_ptr<const StoredContact> contact);

    HRESULT get_Oid(LONG* oid) override;
    HRESULT get_FirstName(BSTR* text) override;
    HRESULT get_MiddleName(BSTR* text) override;
    HRESULT get_LastName(BSTR* text) override;
    HRESULT get_MobileTelephoneNumber(BSTR* text) override;
    HRESULT get_HomeTelephoneNumber(BSTR* text) override;
    HRESULT get_Home2TelephoneNumber(BSTR* text) override;
    HRESULT get_BusinessTelephoneNumber(BSTR* text) override;
    HRESULT get_Business2TelephoneNumber(BSTR* text) override;
    HRESULT get_CarTelephoneNumber(BSTR* text) override;
    HRESULT get_DefaultNumber(BSTR* text) override;

    // Serves only PIMPR_PICTURE, and only for reading; the stream pointer is null whenever the
    // call fails after its own null check.
    HRESULT OpenProperty(CEPROPID property, DWORD mode, IStream** stream) override;

private:
    explicit ContactItem(std::shared_ptr<const StoredContact> contact)
        : m_contact(std::move(contact))
    {
    }

    static HRESULT giveText(const std::string& text, BSTR* result);

    // Keeps the contact alive even after the collection it came from is released. It is
    // dereferenced without a check, so create must get a non-null pointer.
    std::shared_ptr<const StoredContact> m_contact;
};

} // namespace velmora::platform

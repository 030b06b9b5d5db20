/*
 * Copies a contact's names, numbers and picture stream on construction, so the getters for texts
 * never go back to the object model. A property that cannot be read becomes an empty string.
 */
#include "services/phone/ContactInformation.h"

#include "services/phone/ContactFields.h"

namespace {

std::wstring textOf(IContact* contact, HRESULT (IContact::*read)(BSTR*))
{
    return readContactText(contact, read).value_or(std::wstring());
}

} // namespace

ContactInformation::ContactInformation(IContact* contact)
    : m_firstName(textOf(contact, &IContact::get_FirstName))
    , m_middleName(textOf(contact, &IContact::get_MiddleName))
    , m_lastName(textOf(contact, &IContact::get_LastName))
    , m_mobile(textOf(contact, &IContact::get_MobileTelephoneNumber))
    , m_home(textOf(contact, &IContact::get_HomeTelephoneNumber))
    , m_home2(textOf(contact, &IContact::get_Home2TelephoneNumber))
    , m_business(textOf(contact, &IContact::get_BusinessTelephoneNumber))
    , m_business2(textOf(contact, &IContact::get_Business2TelephoneNumber))
{
    // With a null contact the texts are already empty through textOf, and the picture stays null.
    if (!contact) return;
    velmora::platform::ComPtr<IItem> item;
    // The picture is opened as a property through IItem, so the contact is asked for that
    // interface first.
    velmora::platform::ComPtr<IContact>(contact).queryInterface(item);
    if (item) item->OpenProperty(PIMPR_PICTURE, STGM_READ, m_picture.address());
}

std::wstring ContactInformation::getDisplayName() const
{
    return m_firstName + L" " + m_lastName;
}

std::wstring ContactInformation::getDefaultNumber() const
{
    for (const std::wstring* number : { &m_mobile, &m_home, &m_business, &m_home2, &m_business2 })
        if (!number->empty()) return *number;
    return {};
}

IStream* ContactInformation::getPicture() const
{
    IStream* picture = m_picture.get();
    // The added reference is the caller's to release; m_picture keeps its own.
    if (picture) picture->AddRef();
    return picture;
}

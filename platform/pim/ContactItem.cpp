/*
 * Hands out one stored contact through COM getters. The item shares a read-only contact with its
 * snapshot, so the getters read memory and not the database. The text getters go through giveText,
 * which makes a new string for the caller on each call, and the picture is given as a stream
 * through OpenProperty.
 */
#include "pim/ContactItem.h"

#include "pim/PictureStream.h"
#include "platform/utf.h"

namespace velmora::platform {

// Null when memory runs out, as the allocation does not throw; ContactItems::Item turns that into
// E_OUTOFMEMORY.
IContact* ContactItem::create(std::shared_ptr<const StoredContact> contact)
{
    return new (std::nothrow) ContactItem(std::move(contact));
}

// The caller owns the string and frees it with SysFreeString. An empty field gives an empty string
// with S_OK, so a null result means only that the allocation failed.
HRESULT ContactItem::giveText(const std::string& text, BSTR* result)
{
    if (!result) return E_POINTER;
    std::wstring wide = fromUtf8(text);
    *result = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
    return *result ? S_OK : E_OUTOFMEMORY;
}

HRESULT ContactItem::get_Oid(LONG* oid)
{
    if (!oid) return E_POINTER;
    *oid = static_cast<LONG>(m_contact->oid);
    return S_OK;
}

HRESULT ContactItem::get_FirstName(BSTR* text)
{
    return giveText(m_contact->record.firstName, text);
}

HRESULT ContactItem::get_MiddleName(BSTR* text)
{
    return giveText(m_contact->record.middleName, text);
}

HRESULT ContactItem::get_LastName(BSTR* text)
{
    return giveText(m_contact->record.lastName, text);
}

HRESULT ContactItem::get_MobileTelephoneNumber(BSTR* text)
{
    return giveText(m_contact->record.mobile, text);
}

HRESULT ContactItem::get_HomeTelephoneNumber(BSTR* text)
{
    return giveText(m_contact->record.home, text);
}

HRESULT ContactItem::get_Home2TelephoneNumber(BSTR* text)
{
    return giveText(m_contact->record.home2, text);
}

HRESULT ContactItem::get_BusinessTelephoneNumber(BSTR* text)
{
    return giveText(m_contact->record.work, text);
}

HRESULT ContactItem::get_Business2TelephoneNumber(BSTR* text)
{
    return giveText(m_contact->record.work2, text);
}

HRESULT ContactItem::get_CarTelephoneNumber(BSTR* text)
{
    return giveText(m_contact->record.car, text);
}

HRESULT ContactItem::get_DefaultNumber(BSTR* text)
{
    const ContactRecord& record = m_contact->record;
    // The first number that is filled in wins, in this order. A contact with only home2 and work
    // gives work. The car number is not considered, so a contact with that alone gives an empty
    // string.
    for (const std::string* number : { &record.mobile, &record.home, &record.work, &record.home2, &record.work2 })
        if (!number->empty()) return giveText(*number, text);
    return giveText({}, text);
}

HRESULT ContactItem::OpenProperty(CEPROPID property, DWORD mode, IStream** stream)
{
    if (!stream) return E_POINTER;
    *stream = nullptr;
    // STGM_READ is 0 and cannot be tested as a bit, so read access is recognised by the absence of
    // both write bits.
    if (property != PIMPR_PICTURE || (mode & (STGM_WRITE | STGM_READWRITE)) != 0) return E_INVALIDARG;
    // An empty picture means that the contact has none. Otherwise the pointer given to the stream
    // points at the picture but shares ownership of the whole contact, so the bytes outlive this
    // item if the stream does.
    if (m_contact->record.picture.empty()) return E_FAIL;
    *stream = PictureStream::create(std::shared_ptr<const std::vector<BYTE>>(m_contact, &m_contact->record.picture));
    return *stream ? S_OK : E_OUTOFMEMORY;
}

} // namespace velmora::platform

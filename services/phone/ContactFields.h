// The nine search fields of a contact as read through IContact, in the order they are matched.
#pragma once

#include "services/phone/ContactEntry.h"

#include <array>
#include <optional>
#include <platform/pimstore.h>
#include <string>

struct ContactField {
    DWORD bit;
    HRESULT (IContact::*read)(BSTR*);
    bool isNumber;
};

inline constexpr std::array<ContactField, 9> kContactFields = { {
    { kFieldFirstName, &IContact::get_FirstName, false },
    { kFieldLastName, &IContact::get_LastName, false },
    { kFieldMiddleName, &IContact::get_MiddleName, false },
    { kFieldMobileNumber, &IContact::get_MobileTelephoneNumber, true },
    { kFieldBusinessNumber, &IContact::get_BusinessTelephoneNumber, true },
    { kFieldBusiness2Number, &IContact::get_Business2TelephoneNumber, true },
    { kFieldHomeNumber, &IContact::get_HomeTelephoneNumber, true },
    { kFieldHome2Number, &IContact::get_Home2TelephoneNumber, true },
    { kFieldCarNumber, &IContact::get_CarTelephoneNumber, true },
} };

// The text of one property; none when it cannot be read.
inline std::optional<std::wstring> readContactText(IContact* contact, HRESULT (IContact::*read)(BSTR*))
{
    BSTR text = nullptr;
    if (!contact || FAILED((contact->*read)(&text))) return std::nullopt;
    std::wstring copy(text ? text : L"", text ? SysStringLen(text) : 0);
    SysFreeString(text);
    return copy;
}

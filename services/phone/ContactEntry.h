// One contact in the cache's lists: its object id and the search fields that (still) match.
#pragma once

#include <platform/types.h>

// The nine search fields.
inline constexpr DWORD kFieldFirstName = 0x001;
inline constexpr DWORD kFieldLastName = 0x002;
inline constexpr DWORD kFieldMiddleName = 0x004;
inline constexpr DWORD kFieldBusinessNumber = 0x008;
inline constexpr DWORD kFieldBusiness2Number = 0x010;
inline constexpr DWORD kFieldCarNumber = 0x020;
inline constexpr DWORD kFieldHomeNumber = 0x040;
inline constexpr DWORD kFieldHome2Number = 0x080;
inline constexpr DWORD kFieldMobileNumber = 0x100;
inline constexpr DWORD kAllContactFields = 0x1FF;

struct ContactEntry {
    LONG oid;
    DWORD mask;

    bool operator==(const ContactEntry&) const = default;
};

/*
 * Reads and writes call state in the registry through a key opened anew in each call, so nothing
 * is cached here between calls. The status sits under the machine-wide root and the missed call
 * count under the current user's, both at the same path.
 */
#include "pim/PhoneStateValues.h"

#include "registry/WritableKey.h"

namespace velmora::platform {

namespace {

constexpr wchar_t kPhoneKey[] = L"System\\State\\Phone";
constexpr wchar_t kStatusValue[] = L"Status";
constexpr wchar_t kMissedCallsValue[] = L"Missed Call Count";

} // namespace

DWORD PhoneStateValues::status()
{
    return WritableKey(HKEY_LOCAL_MACHINE, kPhoneKey).readDword(kStatusValue);
}

bool PhoneStateValues::setStatus(DWORD status)
{
    WritableKey key(HKEY_LOCAL_MACHINE, kPhoneKey);
    // A missing value reads as 0, so setting 0 on a fresh registry returns true without creating
    // the value.
    if (key.readDword(kStatusValue) == status) return true;
    return key.writeDword(kStatusValue, status);
}

bool PhoneStateValues::countMissedCall()
{
    WritableKey key(HKEY_CURRENT_USER, kPhoneKey);
    return key.writeDword(kMissedCallsValue, key.readDword(kMissedCallsValue) + 1);
}

} // namespace velmora::platform

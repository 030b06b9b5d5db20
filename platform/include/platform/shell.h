// The shell's state values: typed reads and change notifications on registry values.
#pragma once

#include "platform/registry.h"
#include "platform/types.h"

using PBYTE = BYTE*;

// How a notification's condition compares the masked new value with its target.
enum REG_COMPARISONTYPE : DWORD {
    REG_CT_ANYTHING = 0,
    REG_CT_EQUAL = 1,
    REG_CT_NOT_EQUAL = 2,
    REG_CT_GREATER = 3,
    REG_CT_GREATER_OR_EQUAL = 4,
    REG_CT_LESS = 5,
    REG_CT_LESS_OR_EQUAL = 6,
    REG_CT_CONTAINS = 7,
    REG_CT_STARTS_WITH = 8,
    REG_CT_ENDS_WITH = 9,
};

// The target is a record, not a union: a number target can never be read as a text pointer. A REG_DWORD value
// is compared with dw (unsigned, after the mask); any other value is compared as text with psz, without
// regard to case, and a null psz meets only REG_CT_ANYTHING.
struct NOTIFICATIONCONDITION {
    REG_COMPARISONTYPE ctComparisonType;
    // The bits of a REG_DWORD value that count; 0 counts every bit. Ignored for other types.
    DWORD dwMask;
    struct {
        DWORD dw;
        LPCWSTR psz;
    } TargetValue;
};

// newData is the value's new data as stored (a REG_DWORD is 4 little-endian bytes), or null with size 0 when the
// value was deleted. The user data is pointer-sized so that an object can be passed as the context.
using REGISTRYNOTIFYCALLBACK = void (*)(HREGNOTIFY notification, DWORD_PTR userData, const PBYTE newData,
                                        const UINT dataSize);

// A REG_DWORD value of 4 bytes.
VELMORA_PLATFORM_API HRESULT RegistryGetDWORD(HKEY root, LPCWSTR subKey, LPCWSTR valueName, DWORD* data);
// A REG_SZ or REG_EXPAND_SZ value into a buffer of size characters, always terminated; a text that does not fit
// gives HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER) and an empty buffer.
VELMORA_PLATFORM_API HRESULT RegistryGetString(HKEY root, LPCWSTR subKey, LPCWSTR valueName, LPWSTR data, UINT size);

// Watches one value (the key need not exist yet). The callback runs on the platform's notification thread for
// every change of the value, made by this process or another one: without a condition whenever its type or data
// change; with a condition when the masked bits (or, for text, the data) change and the new value meets the
// comparison. A deletion of a value that existed is always reported. An absent value counts as 0 or as an empty
// text for a condition, so creating a value reports only what its creation changes.
VELMORA_PLATFORM_API HRESULT RegistryNotifyCallback(HKEY root, LPCWSTR subKey, LPCWSTR valueName,
                                                    REGISTRYNOTIFYCALLBACK callback, DWORD_PTR userData,
                                                    NOTIFICATIONCONDITION* condition, HREGNOTIFY* notification);
// Ends a notification. When its callback is running on the notification thread, waits until it has returned,
// unless called from inside that callback. The callback is not called again once this returns.
VELMORA_PLATFORM_API HRESULT RegistryCloseNotification(HREGNOTIFY notification);

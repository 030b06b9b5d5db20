// The registry: keys and typed values in the device's hive (a SQLite database in its state folder).
// Names of keys and values are wide text and compare case-insensitively; string data passes through the
// W calls as UTF-16LE bytes, 2 per character, exactly as the caller counts them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/types.h"

using REGSAM = DWORD;
using PHKEY = HKEY*;
using PFILETIME = FILETIME*;

// The predefined roots.
#define HKEY_CLASSES_ROOT (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000000u)))
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000001u)))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000002u)))

// Value types.
#define REG_NONE 0u
#define REG_SZ 1u
#define REG_EXPAND_SZ 2u
#define REG_BINARY 3u
#define REG_DWORD 4u
#define REG_DWORD_LITTLE_ENDIAN 4u
#define REG_MULTI_SZ 7u
#define REG_QWORD 11u
#define REG_QWORD_LITTLE_ENDIAN 11u

// Access rights: accepted and not enforced (every handle may read and write).
#define KEY_QUERY_VALUE 0x0001u
#define KEY_SET_VALUE 0x0002u
#define KEY_CREATE_SUB_KEY 0x0004u
#define KEY_ENUMERATE_SUB_KEYS 0x0008u
#define KEY_NOTIFY 0x0010u
#define KEY_READ 0x20019u
#define KEY_WRITE 0x20006u
#define KEY_EXECUTE KEY_READ
#define KEY_ALL_ACCESS 0xF003Fu

#define REG_OPTION_NON_VOLATILE 0x0000u

#ifndef ERROR_REGISTRY_IO_FAILED
#define ERROR_REGISTRY_IO_FAILED 1016L
#endif

// Dispositions of RegCreateKeyExW.
#define REG_CREATED_NEW_KEY 1u
#define REG_OPENED_EXISTING_KEY 2u

// Every call returns ERROR_SUCCESS or a system error code: ERROR_INVALID_HANDLE for a key that is not open,
// ERROR_KEY_DELETED for an open key that has been deleted, ERROR_PATH_NOT_FOUND without a device root,
// ERROR_REGISTRY_CORRUPT when the hive file is damaged.
VELMORA_PLATFORM_API LONG RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD options, REGSAM desired, PHKEY result);
VELMORA_PLATFORM_API LONG RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD reserved, LPWSTR keyClass, DWORD options,
                                          REGSAM desired, LPSECURITY_ATTRIBUTES attributes, PHKEY result,
                                          LPDWORD disposition);
VELMORA_PLATFORM_API LONG RegCloseKey(HKEY key);
// With null data only the type and the size are returned; a buffer too small gives ERROR_MORE_DATA and the
// size needed.
VELMORA_PLATFORM_API LONG RegQueryValueExW(HKEY key, LPCWSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data,
                                           LPDWORD dataSize);
VELMORA_PLATFORM_API LONG RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD reserved, DWORD type, const BYTE* data,
                                         DWORD dataSize);
VELMORA_PLATFORM_API LONG RegDeleteValueW(HKEY key, LPCWSTR valueName);
// Deletes the key with everything below it.
VELMORA_PLATFORM_API LONG RegDeleteKeyW(HKEY key, LPCWSTR subKey);
// Sub-keys and values are enumerated in the order of their folded names; ERROR_NO_MORE_ITEMS past the last.
// Name sizes are in characters: in, the room with the terminator; out, the length without it, or on
// ERROR_MORE_DATA the room needed with it. Keys have no class (an empty one is returned).
VELMORA_PLATFORM_API LONG RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameSize, LPDWORD reserved,
                                        LPWSTR keyClass, LPDWORD classSize, PFILETIME lastWriteTime);
VELMORA_PLATFORM_API LONG RegEnumValueW(HKEY key, DWORD index, LPWSTR valueName, LPDWORD valueNameSize,
                                        LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD dataSize);
VELMORA_PLATFORM_API LONG RegQueryInfoKeyW(HKEY key, LPWSTR keyClass, LPDWORD classSize, LPDWORD reserved,
                                           LPDWORD subKeys, LPDWORD maxSubKeyLength, LPDWORD maxClassLength,
                                           LPDWORD values, LPDWORD maxValueNameLength, LPDWORD maxValueLength,
                                           LPDWORD securityDescriptorSize, PFILETIME lastWriteTime);
// Every write is durable when its call returns; flushing has nothing left to do.
VELMORA_PLATFORM_API LONG RegFlushKey(HKEY key);

namespace velmora::platform {

// Wide text as the UTF-16LE bytes of a REG_SZ value, with the 2-byte terminator.
VELMORA_PLATFORM_API std::vector<BYTE> registryStringBytes(std::wstring_view text);
// Texts as the UTF-16LE bytes of a REG_MULTI_SZ value: each text with its terminator, then one more.
VELMORA_PLATFORM_API std::vector<BYTE> registryMultiStringBytes(const std::vector<std::wstring>& texts);
// The text of REG_SZ bytes: up to the first terminator, or all of it when there is none (an odd last byte
// is dropped).
VELMORA_PLATFORM_API std::wstring registryStringFromBytes(const BYTE* data, DWORD size);
// The texts of REG_MULTI_SZ bytes, ended by an empty text or the end of the data.
VELMORA_PLATFORM_API std::vector<std::wstring> registryMultiStringFromBytes(const BYTE* data, DWORD size);

}  // namespace velmora::platform

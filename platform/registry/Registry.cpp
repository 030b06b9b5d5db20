// The registry calls: argument checks and copying out; the hive does the work.
#include "platform/registry.h"

#include <algorithm>
#include <cstring>

#include "registry/Hive.h"
#include "registry/KeyHandleTable.h"
#include "registry/KeyPath.h"

using velmora::platform::Hive;
using velmora::platform::KeyHandleTable;
using velmora::platform::KeyPath;
using velmora::platform::RegistryKeyInfo;
using velmora::platform::RegistryValue;

namespace {

// A null name and an empty one mean the same value: the hive gets an empty view in either case.
std::wstring_view valueName(LPCWSTR name)
{
    return name ? std::wstring_view(name) : std::wstring_view();
}

// The limit is checked before the handle, so an overlong name gives ERROR_INVALID_PARAMETER even
// on a closed key.
bool validValueName(LPCWSTR name)
{
    return valueName(name).size() <= KeyPath::MaximumValueNameLength;
}

// Data out as the query calls give it: with null data only the size; a buffer too small gets nothing,
// ERROR_MORE_DATA and the size needed.
LONG copyData(const RegistryValue& value, LPDWORD type, LPBYTE data, LPDWORD dataSize)
{
    // The type goes out before any size check, so the caller learns it even when the data does not
    // fit.
    if (type) *type = value.type;
    if (dataSize == nullptr) return data ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
    DWORD needed = static_cast<DWORD>(value.data.size());
    // With 8 bytes stored and room for 4, the size becomes 8 and the buffer stays as it was. Null
    // data passes this check and reports 8 with ERROR_SUCCESS.
    if (data && *dataSize < needed) {
        *dataSize = needed;
        return ERROR_MORE_DATA;
    }
    if (data && needed) std::memcpy(data, value.data.data(), needed);
    *dataSize = needed;
    return ERROR_SUCCESS;
}

// A name out with its terminator; the size is in characters: the room given, then the length without the
// terminator, or the room needed (with the terminator) when the buffer is too small.
LONG copyName(const std::wstring& name, LPWSTR buffer, LPDWORD size)
{
    if (buffer == nullptr || size == nullptr) return ERROR_INVALID_PARAMETER;
    // A name of 3 characters needs room for 4: given 3, the size becomes 4 and the call fails;
    // given 4, the name is copied and the size becomes 3.
    if (*size < name.size() + 1) {
        *size = static_cast<DWORD>(name.size() + 1);
        return ERROR_MORE_DATA;
    }
    std::copy(name.begin(), name.end(), buffer);
    buffer[name.size()] = L'\0';
    *size = static_cast<DWORD>(name.size());
    return ERROR_SUCCESS;
}

// Opening and creating differ only in the hive call and the disposition. The result is cleared
// before anything else can fail, so a failed call leaves a null handle there and not an old value.
// A handle is inserted only once the hive has found or made the key, so a failure leaves nothing
// to close.
LONG openOrCreate(HKEY key, LPCWSTR subKey, PHKEY result, bool create, LPDWORD disposition)
{
    if (result == nullptr) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    KeyPath path;
    if (LONG parsed = KeyPath::parse(subKey, path); parsed != ERROR_SUCCESS) return parsed;
    std::shared_ptr<Hive> hive;
    Hive::KeyId parent;
    if (LONG resolved = KeyHandleTable::resolve(key, hive, parent); resolved != ERROR_SUCCESS) return resolved;
    Hive::KeyId opened;
    bool created = false;
    LONG status = create ? hive->createKey(parent, path, opened, created) : hive->openKey(parent, path, opened);
    if (status != ERROR_SUCCESS) return status;
    if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    *result = KeyHandleTable::insert(std::move(hive), opened);
    return ERROR_SUCCESS;
}

}  // namespace

LONG RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD options, REGSAM desired, PHKEY result)
{
    return openOrCreate(key, subKey, result, false, nullptr);
}

LONG RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD reserved, LPWSTR keyClass, DWORD options, REGSAM desired,
                     LPSECURITY_ATTRIBUTES attributes, PHKEY result, LPDWORD disposition)
{
    return openOrCreate(key, subKey, result, true, disposition);
}

LONG RegCloseKey(HKEY key)
{
    return KeyHandleTable::close(key);
}

// The value is fetched whole even when only its size is asked for. Another process may change it
// between a size query and the read that follows, so a caller must be ready for ERROR_MORE_DATA on
// the second call too.
LONG RegQueryValueExW(HKEY key, LPCWSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD dataSize)
{
    if (!validValueName(name)) return ERROR_INVALID_PARAMETER;
    std::shared_ptr<Hive> hive;
    Hive::KeyId id;
    if (LONG resolved = KeyHandleTable::resolve(key, hive, id); resolved != ERROR_SUCCESS) return resolved;
    RegistryValue value;
    if (LONG status = hive->queryValue(id, valueName(name), value); status != ERROR_SUCCESS) return status;
    return copyData(value, type, data, dataSize);
}

LONG RegSetValueExW(HKEY key, LPCWSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD dataSize)
{
    // Null data is accepted only with size 0, and then stores an empty value.
    if (!validValueName(name) || (data == nullptr && dataSize != 0)) return ERROR_INVALID_PARAMETER;
    std::shared_ptr<Hive> hive;
    Hive::KeyId id;
    if (LONG resolved = KeyHandleTable::resolve(key, hive, id); resolved != ERROR_SUCCESS) return resolved;
    // Stored exactly as given: string data keeps its terminator, or its lack of one, and an odd size.
    RegistryValue value{type, std::vector<BYTE>(data, data + dataSize)};
    return hive->setValue(id, valueName(name), value);
}

LONG RegDeleteValueW(HKEY key, LPCWSTR name)
{
    if (!validValueName(name)) return ERROR_INVALID_PARAMETER;
    std::shared_ptr<Hive> hive;
    Hive::KeyId id;
    if (LONG resolved = KeyHandleTable::resolve(key, hive, id); resolved != ERROR_SUCCESS) return resolved;
    return hive->deleteValue(id, valueName(name));
}

// A null subKey, or one of backslashes alone, parses to an empty path and is passed on as such;
// the status then comes from the hive, not from a check here.
LONG RegDeleteKeyW(HKEY key, LPCWSTR subKey)
{
    KeyPath path;
    if (LONG parsed = KeyPath::parse(subKey, path); parsed != ERROR_SUCCESS) return parsed;
    std::shared_ptr<Hive> hive;
    Hive::KeyId id;
    if (LONG resolved = KeyHandleTable::resolve(key, hive, id); resolved != ERROR_SUCCESS) return resolved;
    return hive->deleteKey(id, path);
}

// The index is a position among the present sub-keys, not a lasting id. Deleting sub-key 0 moves
// the next one to index 0, so a loop that deletes as it goes has to keep asking for index 0.
LONG RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameSize, LPDWORD reserved, LPWSTR keyClass,
                   LPDWORD classSize, PFILETIME lastWriteTime)
{
    std::shared_ptr<Hive> hive;
    Hive::KeyId id;
    if (LONG resolved = KeyHandleTable::resolve(key, hive, id); resolved != ERROR_SUCCESS) return resolved;
    std::wstring found;
    FILETIME written;
    if (LONG status = hive->enumerateKey(id, index, found, written); status != ERROR_SUCCESS) return status;
    // The name comes first: if it does not fit, the class and time outputs stay untouched.
    if (LONG copied = copyName(found, name, nameSize); copied != ERROR_SUCCESS) return copied;
    // Keys have no class.
    if (keyClass && classSize && *classSize > 0) keyClass[0] = L'\0';
    if (classSize) *classSize = 0;
    if (lastWriteTime) *lastWriteTime = written;
    return ERROR_SUCCESS;
}

LONG RegEnumValueW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameSize, LPDWORD reserved, LPDWORD type,
                   LPBYTE data, LPDWORD dataSize)
{
    std::shared_ptr<Hive> hive;
    Hive::KeyId id;
    if (LONG resolved = KeyHandleTable::resolve(key, hive, id); resolved != ERROR_SUCCESS) return resolved;
    std::wstring found;
    RegistryValue value;
    if (LONG status = hive->enumerateValue(id, index, found, value); status != ERROR_SUCCESS) return status;
    // From here nameSize holds the length without the terminator. If the data then does not fit, a
    // retry must first set nameSize back to the buffer's room: a 3-character name in a 4-character
    // buffer leaves 3, which is too small for the next call.
    if (LONG copied = copyName(found, name, nameSize); copied != ERROR_SUCCESS) return copied;
    return copyData(value, type, data, dataSize);
}

// Each output is optional. The name lengths leave out the terminator, so a buffer for
// RegEnumKeyExW or RegEnumValueW needs one character more than the maximum given here.
LONG RegQueryInfoKeyW(HKEY key, LPWSTR keyClass, LPDWORD classSize, LPDWORD reserved, LPDWORD subKeys,
                      LPDWORD maxSubKeyLength, LPDWORD maxClassLength, LPDWORD values, LPDWORD maxValueNameLength,
                      LPDWORD maxValueLength, LPDWORD securityDescriptorSize, PFILETIME lastWriteTime)
{
    std::shared_ptr<Hive> hive;
    Hive::KeyId id;
    if (LONG resolved = KeyHandleTable::resolve(key, hive, id); resolved != ERROR_SUCCESS) return resolved;
    RegistryKeyInfo info;
    if (LONG status = hive->queryInfo(id, info); status != ERROR_SUCCESS) return status;
    if (keyClass && classSize && *classSize > 0) keyClass[0] = L'\0';
    if (classSize) *classSize = 0;
    if (subKeys) *subKeys = info.subKeys;
    if (maxSubKeyLength) *maxSubKeyLength = info.maxSubKeyLength;
    if (maxClassLength) *maxClassLength = 0;
    if (values) *values = info.values;
    if (maxValueNameLength) *maxValueNameLength = info.maxValueNameLength;
    if (maxValueLength) *maxValueLength = info.maxValueLength;
    if (securityDescriptorSize) *securityDescriptorSize = 0;
    if (lastWriteTime) *lastWriteTime = info.lastWriteTime;
    return ERROR_SUCCESS;
}

// Checks only that the handle resolves; no write is started here.
LONG RegFlushKey(HKEY key)
{
    std::shared_ptr<Hive> hive;
    Hive::KeyId id;
    return KeyHandleTable::resolve(key, hive, id);
}

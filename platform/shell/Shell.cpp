// The shell's state reads and registry notifications.
#include "platform/shell.h"

#include <algorithm>

#include "registry/Hive.h"
#include "registry/KeyHandleTable.h"
#include "registry/KeyPath.h"
#include "shell/NotificationCenter.h"

using velmora::platform::Hive;
using velmora::platform::KeyHandleTable;
using velmora::platform::KeyPath;
using velmora::platform::NotificationCenter;
using velmora::platform::RegistryValue;
using velmora::platform::RegistryWatch;

namespace {

// A null name reads as the empty one, which in the Windows registry denotes a key's default value.
std::wstring_view valueName(LPCWSTR name)
{
    return name ? std::wstring_view(name) : std::wstring_view();
}

// Takes the steps in order (parse the path, resolve the root handle, open the key, query the
// value) and returns the code of the first that fails. The shared pointer keeps the hive alive
// until the query is done.
LONG readValue(HKEY root, LPCWSTR subKey, LPCWSTR name, RegistryValue& value)
{
    KeyPath path;
    if (LONG parsed = KeyPath::parse(subKey, path); parsed != ERROR_SUCCESS) return parsed;
    std::shared_ptr<Hive> hive;
    Hive::KeyId parent;
    if (LONG resolved = KeyHandleTable::resolve(root, hive, parent); resolved != ERROR_SUCCESS) return resolved;
    Hive::KeyId key;
    if (LONG opened = hive->openKey(parent, path, key); opened != ERROR_SUCCESS) return opened;
    return hive->queryValue(key, valueName(name), value);
}

}  // namespace

HRESULT RegistryGetDWORD(HKEY root, LPCWSTR subKey, LPCWSTR name, DWORD* data)
{
    if (data == nullptr) return E_INVALIDARG;
    RegistryValue value;
    // Win32 codes are wrapped for the HRESULT interface: ERROR_FILE_NOT_FOUND (2) becomes
    // 0x80070002. The caller's number is written only on success.
    if (LONG result = readValue(root, subKey, name, value); result != ERROR_SUCCESS) return HRESULT_FROM_WIN32(result);
    std::optional<DWORD> number = value.dword();
    if (!number) return HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
    *data = *number;
    return S_OK;
}

HRESULT RegistryGetString(HKEY root, LPCWSTR subKey, LPCWSTR name, LPWSTR data, UINT size)
{
    if (data == nullptr || size == 0) return E_INVALIDARG;
    // Set before any read, so each later failure, a short buffer included, leaves the caller an
    // empty string.
    data[0] = L'\0';
    RegistryValue value;
    if (LONG result = readValue(root, subKey, name, value); result != ERROR_SUCCESS) return HRESULT_FROM_WIN32(result);
    // REG_MULTI_SZ is refused here, although RegistryWatch treats it as text.
    if (value.type != REG_SZ && value.type != REG_EXPAND_SZ) return HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
    std::wstring text = velmora::platform::registryStringFromBytes(value.data.data(), value.data.size());
    // The size counts characters with the terminator: "abc" needs 4. A shorter buffer gets an
    // error and no truncated text.
    if (text.size() + 1 > size) return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
    std::copy(text.begin(), text.end(), data);
    data[text.size()] = L'\0';
    return S_OK;
}

HRESULT RegistryNotifyCallback(HKEY root, LPCWSTR subKey, LPCWSTR name, REGISTRYNOTIFYCALLBACK callback,
                               DWORD_PTR userData, NOTIFICATIONCONDITION* condition, HREGNOTIFY* notification)
{
    // Cleared before the checks, so a call refused by them leaves a null handle behind.
    if (notification) *notification = nullptr;
    // Unlike the reads above, a null name is an error here; the default value has to be named by
    // an empty string.
    if (callback == nullptr || notification == nullptr || name == nullptr) return E_INVALIDARG;
    if (valueName(name).size() > KeyPath::MaximumValueNameLength) return E_INVALIDARG;
    KeyPath path;
    if (LONG parsed = KeyPath::parse(subKey, path); parsed != ERROR_SUCCESS) return HRESULT_FROM_WIN32(parsed);
    std::shared_ptr<Hive> hive;
    Hive::KeyId key;
    if (LONG resolved = KeyHandleTable::resolve(root, hive, key); resolved != ERROR_SUCCESS)
        return HRESULT_FROM_WIN32(resolved);
    std::string keyPath;
    // The root handle and the relative path are turned into one path string, so the watch itself
    // holds no key handle.
    if (LONG found = hive->storedPath(key, path, keyPath); found != ERROR_SUCCESS) return HRESULT_FROM_WIN32(found);
    // The value name is stored folded, so it has to be matched against names folded in the same
    // way. The condition may be null, which makes every difference count.
    auto watch = std::make_unique<RegistryWatch>(std::move(keyPath), KeyPath::fold(name), condition, callback, userData);
    // Ownership of the watch passes to the notification center, and the handle comes back through
    // the last argument.
    return NotificationCenter::instance().add(hive, std::move(watch), *notification);
}

HRESULT RegistryCloseNotification(HREGNOTIFY notification)
{
    return NotificationCenter::instance().close(notification);
}

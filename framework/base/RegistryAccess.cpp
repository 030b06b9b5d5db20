/*
 * Reads and writes values under HKEY_LOCAL_MACHINE, opening and closing the key within each call.
 * The setters all end in regSetValue. The queries all end in readValue, which asks for type and
 * stored size first and then fetches the data either as converted text or as raw bytes. Strings
 * are stored as UTF-16LE, while callers of the text functions work with wchar_t, so the size
 * passed in and out counts characters for text and bytes otherwise.
 */
#include "framework/base/RegistryAccess.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <platform/utf.h>
#include <string>
#include <vector>

namespace {

// Holds the key for one operation and closes it only if opening succeeded.
class OpenKey {
public:
    explicit OpenKey(LPCWSTR subKey)
        : m_result(regOpenKey(subKey, &m_key))
    {
    }
    ~OpenKey()
    {
        if (m_result == ERROR_SUCCESS) RegCloseKey(m_key);
    }
    OpenKey(const OpenKey&) = delete;
    OpenKey& operator=(const OpenKey&) = delete;

    LONG result() const { return m_result; }
    HKEY get() const { return m_key; }

private:
    // Must stay declared before m_result: members are initialized in this order, and the opening
    // call that yields m_result writes the handle here. The other way round, the null initializer
    // would wipe it out.
    HKEY m_key = nullptr;
    LONG m_result;
};

bool isStringType(DWORD type)
{
    return type == REG_SZ || type == REG_MULTI_SZ;
}

// Reads at most *size bytes into the buffer, which changes only on success.
LONG queryBytes(HKEY key, LPCWSTR valueName, DWORD storedSize, void* buffer, DWORD* size)
{
    // A value larger than the caller's buffer makes the query fail with ERROR_MORE_DATA, and since
    // it went into this vector, the caller's buffer stays untouched.
    std::vector<BYTE> data(std::min(*size, storedSize));
    auto read = static_cast<DWORD>(data.size());
    LONG result = RegQueryValueExW(key, valueName, nullptr, nullptr, data.data(), &read);
    if (result != ERROR_SUCCESS) return result;
    if (read > 0) std::memcpy(buffer, data.data(), read);
    *size = read;
    return ERROR_SUCCESS;
}

// Reads at most *size - 1 characters of UTF-16LE string data as wide text, terminated inside the buffer.
LONG queryString(HKEY key, LPCWSTR valueName, DWORD storedSize, wchar_t* buffer, DWORD* size)
{
    // One character is kept back for the terminator; readValue has refused a size of 0, so this
    // cannot wrap. The 64-bit type keeps the doubling from overflowing. A size of 10 leaves room
    // for 18 bytes.
    std::uint64_t room = (std::uint64_t { *size } - 1) * 2;
    std::string data(std::min<std::uint64_t>(room, storedSize), '\0');
    auto read = static_cast<DWORD>(data.size());
    LONG result = RegQueryValueExW(key, valueName, nullptr, nullptr, reinterpret_cast<BYTE*>(data.data()), &read);
    if (result != ERROR_SUCCESS) return result;
    // Drops an odd last byte, which is only half a UTF-16 unit. Stored "abc" with its terminator
    // is 8 bytes; 6 remain after the next step, and the size reported is 3.
    data.resize(read & ~DWORD { 1 });
    // Stored text usually brings its terminator along; text stored without one loses no character here.
    if (data.size() >= 2 && data[data.size() - 1] == '\0' && data[data.size() - 2] == '\0')
        data.resize(data.size() - 2);
    std::wstring text = velmora::platform::fromUtf16Le(data);
    std::wmemcpy(buffer, text.data(), text.size());
    buffer[text.size()] = L'\0';
    *size = static_cast<DWORD>(text.size());
    return ERROR_SUCCESS;
}

enum class StringData { AsText, AsBytes };

LONG readValue(LPCWSTR subKey, LPCWSTR valueName, void* buffer, DWORD* size, StringData strings)
{
    if (subKey == nullptr || valueName == nullptr || buffer == nullptr || size == nullptr || *size == 0)
        return E_INVALIDARG;
    OpenKey key(subKey);
    if (key.result() != ERROR_SUCCESS) return E_FAIL;
    DWORD type = REG_NONE;
    DWORD storedSize = 0;
    // Passing no buffer fetches only the type and the stored size. A failure up to here is
    // reported as E_FAIL, whereas later ones pass on the system's code.
    if (RegQueryValueExW(key.get(), valueName, nullptr, &type, nullptr, &storedSize) != ERROR_SUCCESS) return E_FAIL;
    if (strings == StringData::AsText && isStringType(type))
        return queryString(key.get(), valueName, storedSize, static_cast<wchar_t*>(buffer), size);
    return queryBytes(key.get(), valueName, storedSize, buffer, size);
}

} // namespace

LONG regOpenKey(LPCWSTR subKey, HKEY* key)
{
    if (subKey == nullptr || key == nullptr) return E_INVALIDARG;
    // Creates the key when it does not exist, so a query for an unknown path leaves an empty key
    // behind. Queries also ask for full access, as writes do.
    return RegCreateKeyExW(
        HKEY_LOCAL_MACHINE, subKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, key, nullptr);
}

LONG regSetValue(DWORD type, LPCWSTR subKey, LPCWSTR valueName, const void* data, DWORD size)
{
    if (valueName == nullptr || (data == nullptr && size > 0)) return E_INVALIDARG;
    OpenKey key(subKey);
    // A null subKey arrives here too, as the E_INVALIDARG of regOpenKey.
    if (key.result() != ERROR_SUCCESS) return key.result();
    return RegSetValueExW(key.get(), valueName, 0, type, static_cast<const BYTE*>(data), size);
}

LONG regSetDword(LPCWSTR subKey, LPCWSTR valueName, DWORD value)
{
    return regSetValue(REG_DWORD, subKey, valueName, &value, sizeof value);
}

LONG regSetString(LPCWSTR subKey, LPCWSTR valueName, LPCWSTR text)
{
    if (text == nullptr) return E_INVALIDARG;
    std::string bytes = velmora::platform::toUtf16Le(text);
    // The stored size includes the terminator: "ab" becomes 4 bytes of text and 2 of zero.
    bytes.append(2, '\0');
    return regSetValue(REG_SZ, subKey, valueName, bytes.data(), static_cast<DWORD>(bytes.size()));
}

LONG regSetStringBytes(LPCWSTR subKey, LPCWSTR valueName, const void* data, DWORD size)
{
    return regSetValue(REG_SZ, subKey, valueName, data, size);
}

LONG regQueryValue(LPCWSTR subKey, LPCWSTR valueName, void* buffer, DWORD* size)
{
    return readValue(subKey, valueName, buffer, size, StringData::AsText);
}

LONG regQueryDword(LPCWSTR subKey, LPCWSTR valueName, DWORD* value)
{
    // Limits the read to the four bytes of the caller's variable.
    DWORD size = sizeof *value;
    return regQueryStringBytes(subKey, valueName, value, &size);
}

LONG regQueryStringBytes(LPCWSTR subKey, LPCWSTR valueName, void* buffer, DWORD* size)
{
    return readValue(subKey, valueName, buffer, size, StringData::AsBytes);
}

LONG regQueryString(LPCWSTR subKey, LPCWSTR valueName, wchar_t* buffer, DWORD* size)
{
    return regQueryValue(subKey, valueName, buffer, size);
}

#include "pim/PhoneStateValues.h"

#include "platform/kernel.h"
#include "platform/registry.h"

namespace velmora::platform {

namespace {

constexpr wchar_t kPhoneKey[] = L"System\\State\\Phone";
constexpr wchar_t kStatusValue[] = L"Status";
constexpr wchar_t kMissedCallsValue[] = L"Missed Call Count";

class PhoneKey {
public:
    explicit PhoneKey(HKEY root)
    {
        m_result = RegCreateKeyExW(
            root, kPhoneKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE, nullptr, &m_key, nullptr);
        if (m_result != ERROR_SUCCESS) m_key = nullptr;
    }
    ~PhoneKey()
    {
        if (m_key) RegCloseKey(m_key);
    }
    PhoneKey(const PhoneKey&) = delete;
    PhoneKey& operator=(const PhoneKey&) = delete;

    DWORD read(const wchar_t* name) const
    {
        DWORD type = 0;
        DWORD value = 0;
        DWORD size = sizeof value;
        if (!m_key || RegQueryValueExW(m_key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS
            || type != REG_DWORD || size != sizeof value)
            return 0;
        return value;
    }

    bool write(const wchar_t* name, DWORD value)
    {
        LONG result = m_key ? RegSetValueExW(m_key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value)
                            : m_result;
        if (result == ERROR_SUCCESS) return true;
        SetLastError(static_cast<DWORD>(result));
        return false;
    }

private:
    HKEY m_key = nullptr;
    LONG m_result;
};

} // namespace

DWORD PhoneStateValues::status()
{
    return PhoneKey(HKEY_LOCAL_MACHINE).read(kStatusValue);
}

bool PhoneStateValues::setStatus(DWORD status)
{
    PhoneKey key(HKEY_LOCAL_MACHINE);
    if (key.read(kStatusValue) == status) return true;
    return key.write(kStatusValue, status);
}

bool PhoneStateValues::countMissedCall()
{
    PhoneKey key(HKEY_CURRENT_USER);
    return key.write(kMissedCallsValue, key.read(kMissedCallsValue) + 1);
}

} // namespace velmora::platform

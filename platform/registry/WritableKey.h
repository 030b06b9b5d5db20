// A registry key opened (made when missing) for reading and writing, for the platform's own state values. A
// failed call leaves its error code as the thread's last error.
#pragma once

#include "platform/kernel.h"
#include "platform/registry.h"

namespace velmora::platform {

class WritableKey {
public:
    WritableKey(HKEY root, const wchar_t* path)
    {
        m_result = RegCreateKeyExW(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE, nullptr,
            &m_key, nullptr);
        if (m_result != ERROR_SUCCESS) m_key = nullptr;
    }
    ~WritableKey()
    {
        if (m_key) RegCloseKey(m_key);
    }
    WritableKey(const WritableKey&) = delete;
    WritableKey& operator=(const WritableKey&) = delete;

    // 0 when the value is missing or not a DWORD.
    DWORD readDword(const wchar_t* name) const
    {
        DWORD type = 0;
        DWORD value = 0;
        DWORD size = sizeof value;
        if (!m_key || RegQueryValueExW(m_key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS
            || type != REG_DWORD || size != sizeof value)
            return 0;
        return value;
    }
    bool write(const wchar_t* name, DWORD type, const void* data, DWORD size)
    {
        return done(m_key ? RegSetValueExW(m_key, name, 0, type, static_cast<const BYTE*>(data), size) : m_result);
    }
    bool writeDword(const wchar_t* name, DWORD value) { return write(name, REG_DWORD, &value, sizeof value); }
    // A value that is already missing counts as removed.
    bool remove(const wchar_t* name)
    {
        if (!m_key) return done(m_result);
        LONG result = RegDeleteValueW(m_key, name);
        return done(result == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : result);
    }

private:
    static bool done(LONG result)
    {
        if (result == ERROR_SUCCESS) return true;
        SetLastError(static_cast<DWORD>(result));
        return false;
    }

    HKEY m_key = nullptr;
    LONG m_result;
};

} // namespace velmora::platform

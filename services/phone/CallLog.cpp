/*
 * Wraps the platform's call log handle, which exists between open and close. Each operation takes
 * the lock and checks the handle, so a closed log yields 0 or null instead of a platform call.
 */
#include "services/phone/CallLog.h"

#include "framework/base/CriticalSectionLock.h"

#include <platform/phone.h>

CallLog::CallLog()
{
    InitializeCriticalSection(&m_lock);
}

CallLog::~CallLog()
{
    close();
    DeleteCriticalSection(&m_lock);
}

bool CallLog::open()
{
    CriticalSectionLock hold(m_lock);
    if (m_handle) return false;
    HANDLE handle = nullptr;
    if (FAILED(PhoneOpenCallLog(&handle))) return false;
    m_handle = handle;
    return true;
}

int CallLog::getCount()
{
    CriticalSectionLock hold(m_lock);
    DWORD count = 0;
    // Seeking to the end with offset 0 reports the end position, which serves as the count.
    if (!m_handle || FAILED(PhoneSeekCallLog(m_handle, CALLLOGSEEK_END, 0, &count))) return 0;
    return static_cast<int>(count);
}

RefPtr<CallLogEntry> CallLog::getEntry(int index)
{
    CriticalSectionLock hold(m_lock);
    DWORD position = 0;
    if (!m_handle || index < 0
        || FAILED(PhoneSeekCallLog(m_handle, CALLLOGSEEK_BEGINNING, static_cast<DWORD>(index), &position)))
        return {};
    CALLLOGENTRY record {};
    record.cbSize = sizeof record;
    if (FAILED(PhoneGetCallLogEntry(m_handle, &record))) return {};
    RefPtr<CallLogEntry> entry(new CallLogEntry(record.ftStartTime, record.iom,
        record.pszNumber ? record.pszNumber : L"", record.pszName ? record.pszName : L""));
    // The record's strings belong to the caller. They are freed only now because the entry above
    // has made its own copies from them.
    for (LPWSTR text : { record.pszNumber, record.pszName, record.pszNameType, record.pszNote })
        if (text) LocalFree(text);
    return entry;
}

void CallLog::close()
{
    CriticalSectionLock hold(m_lock);
    if (!m_handle) return;
    PhoneCloseCallLog(m_handle);
    m_handle = nullptr;
}

// Holds a critical section for one scope.
#pragma once

#include <platform/kernel.h>

// Leaves the section on early returns and exceptions too. It keeps only a reference, so the
// section must outlive it.
class CriticalSectionLock {
public:
    explicit CriticalSectionLock(CRITICAL_SECTION& section)
        : m_section(section)
    {
        EnterCriticalSection(&m_section);
    }
    ~CriticalSectionLock() { LeaveCriticalSection(&m_section); }
    CriticalSectionLock(const CriticalSectionLock&) = delete;
    CriticalSectionLock& operator=(const CriticalSectionLock&) = delete;

private:
    CRITICAL_SECTION& m_section;
};

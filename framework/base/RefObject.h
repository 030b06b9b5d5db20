// The reference-counted base of every object shared between threads or owners.
#pragma once

#include <platform/kernel.h>
#include <string>

class RefObject {
public:
    RefObject();
    virtual ~RefObject();
    RefObject(const RefObject&) = delete;
    RefObject& operator=(const RefObject&) = delete;

    virtual std::wstring getObjectInfoStr() const;

    void addRef()
    {
        EnterCriticalSection(&m_lock);
        ++m_count;
        LeaveCriticalSection(&m_lock);
    }
    // The count that remains; 0 when this call deleted the object.
    LONG release();

private:
    CRITICAL_SECTION m_lock;
    LONG m_count = 0;
};

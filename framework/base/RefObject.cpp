/*
 * Counts references under a per-object lock. The count starts at 0, so a new object belongs to
 * nobody until the first addRef, and the release that finds 1 deletes it.
 */
#include "framework/base/RefObject.h"

RefObject::RefObject()
{
    InitializeCriticalSection(&m_lock);
}

RefObject::~RefObject()
{
    DeleteCriticalSection(&m_lock);
}

std::wstring RefObject::getObjectInfoStr() const
{
    return L"No additional info!(getObjectInfoStr not overridden by the class)";
}

LONG RefObject::release()
{
    EnterCriticalSection(&m_lock);
    // The local copy decides after the lock is left, when m_count may already have changed.
    LONG previous = m_count;
    m_count = previous - 1;
    LeaveCriticalSection(&m_lock);
    // Deleted outside the lock: the destructor deletes the lock itself.
    if (previous != 1) return previous - 1;
    delete this;
    return 0;
}

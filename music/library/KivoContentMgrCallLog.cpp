// The content manager's call log, for the phone pages.
#include "music/library/KivoContentMgr.h"

#include <cstdint>

bool KivoContentMgr::openCallLog()
{
    return m_callLog.open();
}

DWORD KivoContentMgr::callLogCount()
{
    return static_cast<DWORD>(m_callLog.getCount());
}

void KivoContentMgr::callLogEntry(RefPtr<CallLogDataItem>* out, DWORD index)
{
    if (!out) return;
    // An index above INT32_MAX would turn negative in the cast to int, so it is treated as having
    // no entry, and the caller's pointer is set to null as for a missing row.
    RefPtr<CallLogEntry> entry = index <= static_cast<DWORD>(INT32_MAX) ? m_callLog.getEntry(static_cast<int>(index))
                                                                         : RefPtr<CallLogEntry>();
    *out = entry ? CallLogDataItem::fromEntry(*entry) : nullptr;
}

// The phone's call log, open or closed. It is read from the deferred-call thread and the UI thread, so its own lock
// keeps a seek and the read that follows it together.
#pragma once

#include "framework/base/RefPtr.h"
#include "services/phone/CallLogEntry.h"

#include <platform/kernel.h>

class CallLog {
public:
    CallLog();
    ~CallLog();
    CallLog(const CallLog&) = delete;
    CallLog& operator=(const CallLog&) = delete;

    // True when this call opened the log; false when it could not be opened or was open already (then it stays).
    bool open();
    // The number of entries; 0 when closed or when the log cannot be read.
    int getCount();
    // The entry at the index, newest first; null when closed or when there is none.
    RefPtr<CallLogEntry> getEntry(int index);
    void close();

private:
    CRITICAL_SECTION m_lock;
    HANDLE m_handle = nullptr;
};

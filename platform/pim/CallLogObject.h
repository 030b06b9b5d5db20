// An open call log: the handle's object holds a connection to the store and the read position. Its lock makes
// seek and read of one handle safe from several threads.
#pragma once

#include "kernel/HandleTable.h"
#include "pim/CallLogStore.h"

#include <mutex>

namespace velmora::platform {

class CallLogObject : public KernelObject {
public:
    // Null with the last error when the store cannot be opened.
    static HANDLE open();

    HRESULT seek(CALLLOGSEEK seek, DWORD record, LPDWORD position);
    HRESULT read(PCALLLOGENTRY entry);

private:
    CallLogObject() = default;

    std::mutex m_lock;
    CallLogStore m_store;
    DWORD m_position = 0;
};

} // namespace velmora::platform

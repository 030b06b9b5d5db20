// A connection manager's connection request: its state is final from the start.
#pragma once

#include "kernel/HandleTable.h"

namespace velmora::platform {

class ConnectionRequest : public KernelObject {
public:
    explicit ConnectionRequest(DWORD status) : m_status(status) { }

    DWORD status() const { return m_status; }

private:
    const DWORD m_status;
};

}  // namespace velmora::platform

// What every session, connection and request handle has: its options, and a way to end what it waits for.
#pragma once

#include "inet/InternetOptions.h"
#include "kernel/HandleTable.h"

namespace velmora::platform {

class InternetHandle : public KernelObject {
public:
    explicit InternetHandle(const InternetOptions& options) : m_options(options) { }

    InternetOptions& options() { return m_options; }
    const InternetOptions& options() const { return m_options; }
    // Called when the handle is closed, from any thread.
    virtual void cancel() { }

private:
    InternetOptions m_options;
};

}  // namespace velmora::platform

// One service lookup in the Bluetooth name space: its results are gathered when it begins and handed out one by one.
#pragma once

#include "kernel/HandleTable.h"
#include "platform/winsock.h"

#include <cstdint>
#include <mutex>
#include <vector>

namespace velmora::platform {

class ServiceLookup : public KernelObject {
public:
    // A handle to the lookup, or null with the socket error (WSASERVICE_NOT_FOUND: the device does not answer).
    static HANDLE begin(const WSAQUERYSETW& query, int& error);
    // 0, or the socket error.
    int next(DWORD& bufferLength, LPWSAQUERYSETW results);

private:
    ServiceLookup(const GUID& serviceClass, std::vector<std::uint32_t> records);

    std::mutex m_lock;
    GUID m_serviceClass;
    std::vector<std::uint32_t> m_records;
    size_t m_next = 0;
};

} // namespace velmora::platform

/*
 * Decides from the platform's IPv4 address table alone, without sending anything. A failing table
 * query counts as offline.
 */
#include "framework/base/NetworkStatus.h"

#include <arpa/inet.h>

#include <platform/iphlpapi.h>
#include <vector>

namespace {

bool isUsable(DWORD networkOrderAddress)
{
    DWORD address = ntohl(networkOrderAddress);
    return address != 0 && (address >> 24) != 127;
}

}  // namespace

bool NetworkStatus::isOffline()
{
    ULONG size = 0;
    // The first call passes no buffer and is expected to fail, reporting the size needed.
    if (GetIpAddrTable(nullptr, &size, TRUE) != ERROR_INSUFFICIENT_BUFFER || size == 0) return true;
    // Rows of DWORDs: a DWORD buffer keeps them aligned.
    std::vector<DWORD> buffer((size + sizeof(DWORD) - 1) / sizeof(DWORD));
    auto* table = reinterpret_cast<PMIB_IPADDRTABLE>(buffer.data());
    if (GetIpAddrTable(table, &size, TRUE) != NO_ERROR) return true;
    for (DWORD index = 0; index < table->dwNumEntries; ++index) {
        if (isUsable(table->table[index].dwAddr)) return false;
    }
    return true;
}

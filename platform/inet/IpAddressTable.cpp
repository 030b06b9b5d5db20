// The IPv4 address table from getifaddrs: the addresses of the interfaces that are up.
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "kernel/SystemError.h"
#include "platform/iphlpapi.h"

namespace {

using InterfaceList = std::unique_ptr<ifaddrs, decltype(&freeifaddrs)>;

// The address stays in network byte order; 0 stands for a missing one or another family.
DWORD addressOf(const sockaddr* address)
{
    if (address == nullptr || address->sa_family != AF_INET) return 0;
    return reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr;
}

// An address label such as "lo:1" belongs to the interface before the colon.
DWORD interfaceIndex(const char* name)
{
    std::string interface(name);
    // Without a colon find gives npos and the whole name is used; the index is 0 if the interface
    // is gone by now.
    return if_nametoindex(interface.substr(0, interface.find(':')).c_str());
}

DWORD readRows(std::vector<MIB_IPADDRROW>& rows)
{
    ifaddrs* found = nullptr;
    if (getifaddrs(&found) != 0) return velmora::platform::win32ErrorFromErrno(errno);
    InterfaceList interfaces(found, &freeifaddrs);
    for (const ifaddrs* entry = interfaces.get(); entry; entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET || !(entry->ifa_flags & IFF_UP)) {
            continue;
        }
        MIB_IPADDRROW row {};
        row.dwAddr = addressOf(entry->ifa_addr);
        row.dwIndex = interfaceIndex(entry->ifa_name);
        row.dwMask = addressOf(entry->ifa_netmask);
        // ifa_broadaddr shares its storage with the peer address of point-to-point links, so it is
        // read only when the flag says broadcast.
        if (entry->ifa_flags & IFF_BROADCAST) row.dwBCastAddr = addressOf(entry->ifa_broadaddr);
        row.dwReasmSize = 65535;
        row.wType = MIB_IPADDR_PRIMARY;
        rows.push_back(row);
    }
    return ERROR_SUCCESS;
}

}  // namespace

DWORD GetIpAddrTable(PMIB_IPADDRTABLE table, ULONG* size, BOOL sorted)
{
    if (size == nullptr) return ERROR_INVALID_PARAMETER;
    std::vector<MIB_IPADDRROW> rows;
    if (DWORD error = readRows(rows); error != ERROR_SUCCESS) return error;
    if (sorted) {
        std::sort(rows.begin(), rows.end(), [](const MIB_IPADDRROW& left, const MIB_IPADDRROW& right) {
            // Compared in host order: on a little-endian machine the raw value would rank by the
            // last octet first.
            return ntohl(left.dwAddr) < ntohl(right.dwAddr);
        });
    }
    // The table type already contains one row, hence the minimum. With 24-byte rows after a 4-byte
    // count, no rows need 28 bytes and three need 76.
    ULONG needed = static_cast<ULONG>(
        std::max(sizeof(MIB_IPADDRTABLE), offsetof(MIB_IPADDRTABLE, table) + rows.size() * sizeof(MIB_IPADDRROW)));
    // Callers can ask for the size with a null table, then call again. The interfaces are read
    // anew each time, so the second call can need more.
    if (table == nullptr || *size < needed) {
        *size = needed;
        return ERROR_INSUFFICIENT_BUFFER;
    }
    table->dwNumEntries = static_cast<DWORD>(rows.size());
    if (!rows.empty()) std::memcpy(table->table, rows.data(), rows.size() * sizeof(MIB_IPADDRROW));
    return ERROR_SUCCESS;
}

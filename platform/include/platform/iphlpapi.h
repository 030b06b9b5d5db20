// The IPv4 address table of this machine's interfaces that are up.
#pragma once

#include "platform/types.h"

#define MIB_IPADDR_PRIMARY 0x0001u

// Addresses, masks and broadcast addresses in network byte order.
struct MIB_IPADDRROW {
    DWORD dwAddr;
    DWORD dwIndex;
    DWORD dwMask;
    DWORD dwBCastAddr;
    DWORD dwReasmSize;
    unsigned short unused1;
    unsigned short wType;
};
using PMIB_IPADDRROW = MIB_IPADDRROW*;

struct MIB_IPADDRTABLE {
    DWORD dwNumEntries;
    MIB_IPADDRROW table[1];
};
using PMIB_IPADDRTABLE = MIB_IPADDRTABLE*;

// Returns an error code. A null table or a size below the one needed gives ERROR_INSUFFICIENT_BUFFER and the
// size needed; sorted, the rows are in ascending order of address.
VELMORA_PLATFORM_API DWORD GetIpAddrTable(PMIB_IPADDRTABLE table, ULONG* size, BOOL sorted);

// The IPv4 address table, on this machine and in a network whose addresses the test chose.
#include <arpa/inet.h>
#include <net/if.h>

#include <gtest/gtest.h>

#include <vector>

#include "support/IsolatedNetwork.h"
#include "platform/iphlpapi.h"

namespace {

// Asks twice: a call without a buffer gives the size, and a second one fills a buffer of that
// size. If either call answers otherwise, for instance because the table grew in between, the
// result is an empty vector, which callers must check before reading a row count from it.
std::vector<BYTE> readTable(BOOL sorted)
{
    ULONG size = 0;
    if (GetIpAddrTable(nullptr, &size, sorted) != ERROR_INSUFFICIENT_BUFFER) return {};
    std::vector<BYTE> buffer(size);
    if (GetIpAddrTable(reinterpret_cast<PMIB_IPADDRTABLE>(buffer.data()), &size, sorted) != NO_ERROR) return {};
    return buffer;
}

std::vector<std::string> addressesOf(const std::vector<BYTE>& buffer)
{
    std::vector<std::string> addresses;
    if (buffer.empty()) return addresses;
    const auto* table = reinterpret_cast<const MIB_IPADDRTABLE*>(buffer.data());
    for (DWORD index = 0; index < table->dwNumEntries; ++index) {
        // dwAddr is already in network byte order, as in_addr wants it, so nothing is swapped.
        // inet_ntoa reuses one static buffer, so the text is copied into a string before the next
        // round.
        in_addr address { table->table[index].dwAddr };
        addresses.push_back(inet_ntoa(address));
    }
    return addresses;
}

TEST(IpAddressTableTest, SizeIsAskedForFirstAndTheLoopbackAddressIsListed)
{
    ULONG size = 0;
    EXPECT_EQ(GetIpAddrTable(nullptr, nullptr, TRUE), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    ASSERT_EQ(GetIpAddrTable(nullptr, &size, TRUE), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    ASSERT_GE(size, sizeof(MIB_IPADDRTABLE));
    std::vector<BYTE> buffer(size);
    // One byte short must already fail, and the call has to replace tooSmall with the full size.
    ULONG tooSmall = size - 1;
    EXPECT_EQ(GetIpAddrTable(reinterpret_cast<PMIB_IPADDRTABLE>(buffer.data()), &tooSmall, TRUE),
        static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(tooSmall, size);

    std::vector<BYTE> table = readTable(TRUE);
    ASSERT_FALSE(table.empty());
    const auto* rows = reinterpret_cast<const MIB_IPADDRTABLE*>(table.data());
    bool loopback = false;
    for (DWORD index = 0; index < rows->dwNumEntries; ++index) {
        const MIB_IPADDRROW& row = rows->table[index];
        // Rows hold network byte order, so the host-order constants are converted before
        // comparing; the mask expected is 255.0.0.0.
        if (row.dwAddr != htonl(INADDR_LOOPBACK)) continue;
        loopback = true;
        EXPECT_EQ(row.dwMask, htonl(0xFF000000u));
        EXPECT_EQ(row.dwIndex, if_nametoindex("lo"));
    }
    EXPECT_TRUE(loopback);
}

TEST(IpAddressTableTest, RowsAreTheInterfacesAddressesSortedOnRequest)
{
    // An empty optional means that no isolated network could be made, while false means that the
    // comparison failed. The addresses are given in descending order, so a sorted table has to
    // reorder them.
    std::optional<bool> isolated = velmora::test::runInIsolatedNetwork({ "203.0.113.9", "192.0.2.77" }, [] {
        std::vector<std::string> sorted = addressesOf(readTable(TRUE));
        std::vector<std::string> unsorted = addressesOf(readTable(FALSE));
        std::vector<std::string> expected { "127.0.0.1", "192.0.2.77", "203.0.113.9" };
        // The order of an unsorted table is not promised, so it is sorted here. Sorting as text
        // suffices because 127, 192 and 203 already differ in their first three digits.
        std::sort(unsorted.begin(), unsorted.end());
        return sorted == expected && unsorted == expected;
    });
    if (!isolated) GTEST_SKIP() << "no network namespace can be made here";
    EXPECT_TRUE(*isolated);
}

}  // namespace

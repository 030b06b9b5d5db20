// The network check, on this machine and in networks whose addresses the test chose.
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>

#include <gtest/gtest.h>

#include "framework/base/NetworkStatus.h"
#include "support/IsolatedNetwork.h"

namespace {

TEST(NetworkStatusTest, OnlyAnAddressBeyondThisMachineCountsAsOnline)
{
    struct Case {
        std::vector<std::string> extraAddresses;
        bool offline;
    };
    // The last row pairs a second loopback address with an outside one: a single address beyond
    // 127.x.x.x is enough to be online.
    const Case cases[] = {
        { {}, true },
        { { "127.0.0.2" }, true },
        { { "192.0.2.77" }, false },
        { { "127.0.0.2", "198.51.100.5" }, false },
    };
    for (const Case& network : cases) {
        std::optional<bool> matches = velmora::test::runInIsolatedNetwork(
            network.extraAddresses, [&] { return NetworkStatus::isOffline() == network.offline; });
        // An empty optional means the check never ran, which differs from a false result, so the
        // whole test is skipped instead of failed.
        if (!matches) GTEST_SKIP() << "no network namespace can be made here";
        EXPECT_TRUE(*matches) << network.extraAddresses.size() << " extra addresses, offline expected "
                              << network.offline;
    }
}

TEST(NetworkStatusTest, ThisMachineAgreesWithItsInterfaces)
{
    ifaddrs* interfaces = nullptr;
    ASSERT_EQ(getifaddrs(&interfaces), 0);
    bool online = false;
    for (const ifaddrs* entry = interfaces; entry; entry = entry->ifa_next) {
        // An entry may carry no address at all, so the pointer is tested before the family is
        // read.
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET || !(entry->ifa_flags & IFF_UP)) continue;
        std::uint32_t address = ntohl(reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr);
        online = online || (address != 0 && (address >> 24) != 127);
    }
    freeifaddrs(interfaces);
    EXPECT_EQ(NetworkStatus::isOffline(), !online);
}

}  // namespace

// External power following the host's power supplies, until the device tool sets it.
#include "PowerTestSupport.h"

#include <cstddef>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <platform/kernel.h>
#include <platform/shell.h>

using namespace velmora::test;
namespace fs = std::filesystem;

namespace {

// A host folder of power supplies like /sys/class/power_supply.
void writeSupply(const fs::path& root, const std::string& name, const std::string& type, const std::string& online)
{
    fs::create_directories(root / name);
    std::ofstream(root / name / "type") << type << "\n";
    if (!online.empty()) std::ofstream(root / name / "online") << online << "\n";
}

bool externalPower()
{
    DWORD value = 0;
    RegistryGetDWORD(HKEY_LOCAL_MACHINE, L"System\\State\\Battery", L"Main", &value);
    return (value & 0x2) != 0;
}

// The AC line status of the next external-power notification; none within the time-out.
std::optional<BYTE> nextLineStatus(HANDLE queue, DWORD timeout)
{
    BYTE message[256];
    DWORD read = 0;
    DWORD flags = 0;
    while (ReadMsgQueue(queue, message, sizeof message, &read, timeout, &flags)) {
        auto* broadcast = reinterpret_cast<POWER_BROADCAST*>(message);
        if (broadcast->Message == PBT_POWERINFOCHANGE) return message[offsetof(POWER_BROADCAST, SystemPowerState)];
    }
    return std::nullopt;
}

} // namespace

TEST(HostPowerSupply, DeviceFollowsTheHostsMainsSupplyUntilTheToolSetsIt)
{
    PowerDevice device;
    fs::path host = device.root() / "host-supplies";
    writeSupply(host, "BAT0", "Battery", "");
    writeSupply(host, "AC", "Mains", "1");
    // Each case runs in a process of its own, so the setting ends with it (the follower thread reads it).
    setenv("VELMORA_POWER_SUPPLY_ROOT", host.c_str(), 1);
    ASSERT_TRUE(velmora::platform::setDeviceFollowsHostPower());
    EXPECT_TRUE(externalPower());

    MSGQUEUEOPTIONS options = queueOptions(true, 8, 256);
    HANDLE queue = CreateMsgQueue(nullptr, &options);
    ASSERT_NE(queue, nullptr);
    HANDLE request = RequestPowerNotifications(queue, PBT_POWERINFOCHANGE);
    ASSERT_NE(request, nullptr);
    writeSupply(host, "AC", "Mains", "0");
    EXPECT_EQ(nextLineStatus(queue, 15000), AC_LINE_OFFLINE) << "the host's charger was pulled";
    EXPECT_FALSE(externalPower());

    ASSERT_EQ(runDeviceTool({ "power", "ac", "on" }), 0);
    EXPECT_EQ(nextLineStatus(queue, 15000), AC_LINE_ONLINE);
    // Two periods of the follower: the host's supply no longer counts.
    EXPECT_EQ(nextLineStatus(queue, 4500), std::nullopt);
    EXPECT_TRUE(externalPower());

    StopPowerNotifications(request);
    CloseMsgQueue(queue);
}

TEST(HostPowerSupply, HostWithoutSuppliesLeavesExternalPowerAlone)
{
    PowerDevice device;
    fs::path host = device.root() / "host-supplies";
    writeSupply(host, "BAT0", "Battery", "1");
    setenv("VELMORA_POWER_SUPPLY_ROOT", host.c_str(), 1);
    ASSERT_EQ(runDeviceTool({ "power", "ac", "on" }), 0);
    ASSERT_TRUE(velmora::platform::setDeviceFollowsHostPower());
    EXPECT_TRUE(externalPower()) << "no mains or USB supply: nothing to follow";
}

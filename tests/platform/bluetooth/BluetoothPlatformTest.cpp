// Bluetooth events into a queue, service lookups and device addresses, as the device tool changes the car kit.
#include "support/TempDevice.h"

#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <platform/bluetooth.h>
#include <platform/kernel.h>
#include <platform/power.h>
#include <platform/winsock.h>
#include <utility>
#include <vector>

using velmora::test::runDeviceTool;

namespace {

struct CarKitDevice : velmora::test::TempDevice {
    CarKitDevice() { std::filesystem::create_directories(root() / ".device"); }
};

// This is the Bluetooth base UUID with the 16-bit service number 0x112E in its first field.
const GUID kPhonebookAccessClient = { 0x0000112E, 0x0000, 0x1000, { 0x80, 0x00, 0x00, 0x80, 0x5F, 0x9B, 0x34, 0xFB } };

// The socket result of a lookup's first step for the address text.
int lookUp(const wchar_t* address, std::vector<BYTE>* result = nullptr, DWORD bufferSize = 16384)
{
    // The query takes a pointer to a GUID that is not const, so it gets a local copy, which lives
    // until the lookup has ended.
    GUID serviceClass = kPhonebookAccessClient;
    WSAQUERYSETW query {};
    query.dwSize = sizeof query;
    query.lpServiceClassId = &serviceClass;
    query.dwNameSpace = NS_BTH;
    query.lpszContext = const_cast<wchar_t*>(address);
    HANDLE lookup = nullptr;
    // A failed begin leaves no lookup to end, so its error is returned at once.
    if (WSALookupServiceBeginW(&query, LUP_RES_SERVICE, &lookup) != 0) return WSAGetLastError();
    std::vector<BYTE> buffer(bufferSize);
    DWORD size = bufferSize;
    // The error code is fetched directly after the failing call, before another socket call can
    // replace it.
    int answer = WSALookupServiceNextW(lookup, 0, &size, reinterpret_cast<LPWSAQUERYSETW>(buffer.data())) == 0
        ? 0
        : WSAGetLastError();
    if (answer == 0 && WSALookupServiceNextW(lookup, 0, &size, reinterpret_cast<LPWSAQUERYSETW>(buffer.data())) == 0)
        answer = -1; // one record only
    EXPECT_EQ(WSALookupServiceEnd(lookup), 0);
    // Moved, not copied: the result's pointers point into the buffer.
    if (result) *result = std::move(buffer);
    return answer;
}

} // namespace

TEST(BluetoothPlatform, AddressesAsTheDeviceToolTakesThem)
{
    using velmora::platform::parseBluetoothAddress;
    // Both spellings give the same number, with the first pair as its highest byte, and the case
    // of the digits does not matter.
    EXPECT_EQ(parseBluetoothAddress("00:1a:7d:DA:71:13"), 0x001a7dda7113u);
    EXPECT_EQ(parseBluetoothAddress("001A7DDA7113"), 0x001a7dda7113u);
    // The last text has twelve characters, and a general number parser would accept its plus sign,
    // so the length alone is not enough to check. The one with 0:01a has the right digits but a
    // colon in the wrong place.
    for (const char* bad : { "", "00:1a:7d:da:71", "00-1a-7d-da-71-13", "00:1a:7d:da:71:1g", "001a7dda71130",
             "0:01a:7d:da:71:13", "+01A7DDA7113" })
        EXPECT_FALSE(parseBluetoothAddress(bad)) << bad;
}

TEST(BluetoothPlatform, ConnectionEventsReachTheRequestedQueue)
{
    CarKitDevice device;
    // Each message has room for one BTEVENT, the 0 sets no limit on their number, and TRUE opens
    // the reading end of the queue.
    MSGQUEUEOPTIONS options { sizeof(MSGQUEUEOPTIONS), MSGQUEUE_ALLOW_BROKEN, 0, sizeof(BTEVENT), TRUE };
    HANDLE queue = CreateMsgQueue(nullptr, &options);
    ASSERT_NE(queue, nullptr);
    // A request for no event class is refused and gives no handle.
    EXPECT_EQ(RequestBluetoothNotifications(0, queue), nullptr);
    HANDLE request = RequestBluetoothNotifications(BTE_CLASS_CONNECTIONS, queue);
    ASSERT_NE(request, nullptr);
    ASSERT_EQ(runDeviceTool({ "bt", "a2dp", "00:1a:7d:da:71:13", "Car Kit" }), 0);
    BTEVENT event {};
    DWORD read = 0;
    DWORD flags = 0;
    // The read waits up to ten seconds, so the event may arrive some time after the tool has
    // returned.
    ASSERT_TRUE(ReadMsgQueue(queue, &event, sizeof event, &read, 10000, &flags));
    // The message is a whole BTEVENT of 72 bytes, not just the part that a connection event fills.
    EXPECT_EQ(read, 72u);
    EXPECT_EQ(event.dwEventId, BTE_CONNECTION);
    BTEVENT_CONNECTION connection;
    // baEventData is a plain byte array, so the connection is copied out instead of being read
    // through a cast pointer, which could break alignment and aliasing rules.
    std::memcpy(&connection, event.baEventData, sizeof connection);
    EXPECT_EQ(connection.bta, 0x001a7dda7113u);

    // The request ends before the tool runs again, and the queue stays open so that a stray event
    // could still be seen. The wait is only 200 ms because a passing test spends all of it.
    ASSERT_TRUE(StopBluetoothNotifications(request));
    ASSERT_EQ(runDeviceTool({ "bt", "a2dp", "none" }), 0);
    EXPECT_FALSE(ReadMsgQueue(queue, &event, sizeof event, &read, 200, &flags)) << "no request, no events";
    CloseMsgQueue(queue);
}

TEST(BluetoothPlatform, ServiceLookupsAnswerAsTheDeviceToolSays)
{
    CarKitDevice device;
    // Lookups fail until WSAStartup has succeeded. The refused version 1.1 does not count as a
    // start, so after the one good start a single WSACleanup is enough and a second one fails.
    EXPECT_EQ(lookUp(L"(00:1a:7d:da:71:13)"), WSANOTINITIALISED);
    WSADATA data;
    EXPECT_EQ(WSAStartup(MAKEWORD(1, 1), &data), WSAVERNOTSUPPORTED);
    ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
    EXPECT_EQ(data.wVersion, MAKEWORD(2, 2));

    ASSERT_EQ(runDeviceTool({ "bt", "reachable", "00:1a:7d:da:71:13", "yes" }), 0);
    ASSERT_EQ(runDeviceTool({ "bt", "reachable", "00:1a:7d:da:71:14", "no" }), 0);
    std::vector<BYTE> result;
    EXPECT_EQ(lookUp(L"(00:1a:7d:da:71:13)", &result), 0);
    auto* answer = reinterpret_cast<WSAQUERYSETW*>(result.data());
    ASSERT_NE(answer->lpServiceClassId, nullptr);
    EXPECT_TRUE(*answer->lpServiceClassId == kPhonebookAccessClient);
    ASSERT_NE(answer->lpBlob, nullptr);
    EXPECT_EQ(answer->lpBlob->cbSize, 4u);
    // The address stands without parentheses here. The error is about the buffer and not the
    // address, so this spelling is accepted too.
    EXPECT_EQ(lookUp(L"00:1a:7d:da:71:13", nullptr, 16), WSAEFAULT) << "a buffer that is too small";
    EXPECT_EQ(lookUp(L"(00:1a:7d:da:71:14)"), WSASERVICE_NOT_FOUND);
    // This host has no adapter to ask about a device the tool never named.
    if (!std::filesystem::exists("/sys/class/bluetooth")) {
        EXPECT_EQ(lookUp(L"(00:1a:7d:da:71:15)"), WSASERVICE_NOT_FOUND);
    }
    // An incomplete address is an invalid argument, which callers can tell from a device that was
    // not found.
    EXPECT_EQ(lookUp(L"(00:1a:7d)"), WSAEINVAL);
    EXPECT_EQ(WSACleanup(), 0);
    EXPECT_EQ(WSACleanup(), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
}

TEST(BluetoothPlatform, DeviceToolRefusesBadRequests)
{
    CarKitDevice device;
    // The rows leave out words, give values outside the accepted ones or break a number or
    // address: 0x has no digits behind it, and 65536 is one more than 16 bits can hold. The
    // address of zeros is well formed but refused all the same.
    const std::vector<std::vector<std::string>> requests = {
        { "bt" },
        { "bt", "power" },
        { "bt", "state" },
        { "bt", "state", "on" },
        { "bt", "state", "0x" },
        { "bt", "a2dp", "00:1a:7d", "Kit" },
        { "bt", "a2dp", "00:00:00:00:00:00", "Kit" },
        { "bt", "gateway" },
        { "bt", "reachable", "00:1a:7d:da:71:13", "maybe" },
        { "bt", "key", "louder" },
        { "bt", "key", "65536" },
    };
    for (const std::vector<std::string>& request : requests)
        EXPECT_EQ(runDeviceTool(request), 2) << request.size() << " words, last: " << request.back();
    // Exit code 2 marks a request that is wrong in itself, 1 a correct one that could not be
    // carried out.
    EXPECT_EQ(runDeviceTool({ "bt", "key", "play" }), 1) << "nothing reads the keys";
}

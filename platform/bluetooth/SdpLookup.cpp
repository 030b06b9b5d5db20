/*
 * Asks a remote device over SDP for its records of one service class and returns their handles.
 * searchServices needs a local adapter, then connects, searches and releases what it obtained,
 * while the helpers convert the address and GUID to BlueZ's forms.
 */
#include "bluetooth/SdpLookup.h"

#include <bluetooth/bluetooth.h>
#include <bluetooth/hci.h>
#include <bluetooth/hci_lib.h>
#include <bluetooth/sdp.h>
#include <bluetooth/sdp_lib.h>

#include <cstdlib>

namespace velmora::platform {

namespace {

// The most records one search asks for.
constexpr std::uint16_t kMostRecords = 16;

bdaddr_t addressOf(BT_ADDR address)
{
    // BlueZ keeps the least significant byte first.
    bdaddr_t device {};
    // For 0x001122AABBCC, b[0] becomes 0xCC and b[5] becomes 0x00.
    for (int index = 0; index < 6; ++index)
        device.b[index] = static_cast<uint8_t>(address >> (8 * index));
    return device;
}

uuid_t uuidOf(const GUID& guid)
{
    // BlueZ takes the 128 bits most significant byte first, so the three integer fields are split
    // by shifts: a Data1 of 0x0000110B gives 00 00 11 0B. Data4 is already a byte array and is
    // copied as it stands.
    uint8_t bytes[16] = { static_cast<uint8_t>(guid.Data1 >> 24), static_cast<uint8_t>(guid.Data1 >> 16),
        static_cast<uint8_t>(guid.Data1 >> 8), static_cast<uint8_t>(guid.Data1), static_cast<uint8_t>(guid.Data2 >> 8),
        static_cast<uint8_t>(guid.Data2), static_cast<uint8_t>(guid.Data3 >> 8), static_cast<uint8_t>(guid.Data3) };
    for (int index = 0; index < 8; ++index)
        bytes[8 + index] = guid.Data4[index];
    uuid_t uuid {};
    sdp_uuid128_create(&uuid, bytes);
    return uuid;
}

} // namespace

std::optional<std::vector<std::uint32_t>> searchServices(BT_ADDR address, const GUID& serviceClass)
{
    if (hci_get_route(nullptr) < 0) return std::nullopt;
    bdaddr_t local {};
    bdaddr_t remote = addressOf(address);
    sdp_session_t* session = sdp_connect(&local, &remote, SDP_RETRY_IF_BUSY);
    if (!session) return std::nullopt;
    uuid_t uuid = uuidOf(serviceClass);
    sdp_list_t* search = sdp_list_append(nullptr, &uuid);
    sdp_list_t* found = nullptr;
    // Stays empty unless the search succeeds, so a device that answers without a matching record
    // yields an empty vector, not none.
    std::optional<std::vector<std::uint32_t>> handles;
    if (search && sdp_service_search_req(session, search, kMostRecords, &found) == 0) {
        handles.emplace();
        for (sdp_list_t* item = found; item; item = item->next)
            handles->push_back(*static_cast<uint32_t*>(item->data));
    }
    // The found items were allocated by the library and are freed with the list; the search list's
    // item is the local uuid and must not be.
    sdp_list_free(found, std::free);
    sdp_list_free(search, nullptr);
    sdp_close(session);
    return handles;
}

} // namespace velmora::platform

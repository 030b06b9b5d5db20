/*
 * Answers a service query for one remote device through a handle. begin checks the query, takes
 * the answer from ReachableDevices or, when that has none, from searchServices, and stores the
 * record handles in a new object. next then copies out one handle per call until they run out.
 */
#include "bluetooth/ServiceLookup.h"

#include "bluetooth/ReachableDevices.h"
#include "bluetooth/SdpLookup.h"
#include "platform/utf.h"

#include <cstring>
#include <memory>
#include <optional>

namespace velmora::platform {

namespace {

// A simulated device that answers holds one record of the class asked for.
constexpr std::uint32_t kSimulatedRecord = 0x00010000;

// "(00:11:22:AA:BB:CC)", with or without the brackets.
std::optional<BT_ADDR> contextAddress(const wchar_t* context)
{
    if (!context) return std::nullopt;
    std::string text = toUtf8(context);
    // Brackets are removed just as a pair; a single one is left in and makes the address parser
    // refuse the text.
    if (text.size() >= 2 && text.front() == '(' && text.back() == ')') text = text.substr(1, text.size() - 2);
    return parseBluetoothAddress(text);
}

} // namespace

ServiceLookup::ServiceLookup(const GUID& serviceClass, std::vector<std::uint32_t> records)
    : m_serviceClass(serviceClass)
    , m_records(std::move(records))
{
}

HANDLE ServiceLookup::begin(const WSAQUERYSETW& query, int& error)
{
    std::optional<BT_ADDR> address = contextAddress(query.lpszContext);
    if (query.dwSize != sizeof(WSAQUERYSETW) || query.dwNameSpace != NS_BTH || !query.lpServiceClassId || !address) {
        error = WSAEINVAL;
        return nullptr;
    }
    std::optional<std::vector<std::uint32_t>> records;
    std::optional<bool> simulated = ReachableDevices::reachable(*address);
    if (simulated) {
        // A stored "no" leaves records unset, which ends in WSASERVICE_NOT_FOUND without using the
        // adapter.
        if (*simulated) records = std::vector<std::uint32_t> { kSimulatedRecord };
    } else {
        records = searchServices(*address, *query.lpServiceClassId);
    }
    // An empty list is not an error: the caller gets a handle whose first next returns
    // WSA_E_NO_MORE.
    if (!records) {
        error = WSASERVICE_NOT_FOUND;
        return nullptr;
    }
    // The constructor is private, so std::make_shared could not call it.
    return HandleTable::insert(
        std::shared_ptr<ServiceLookup>(new ServiceLookup(*query.lpServiceClassId, std::move(*records))));
}

int ServiceLookup::next(DWORD& bufferLength, LPWSAQUERYSETW results)
{
    // Threads sharing a handle share m_next; the lock keeps two of them from getting the same
    // record.
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_next >= m_records.size()) return WSA_E_NO_MORE;
    // The result, its class, its blob and the blob's bytes, one after another in the caller's buffer.
    constexpr DWORD kNeeded = sizeof(WSAQUERYSETW) + sizeof(GUID) + sizeof(BLOB) + sizeof(std::uint32_t);
    if (!results || bufferLength < kNeeded) {
        // The caller learns the size it needs, and m_next stays put, so a retry with a larger
        // buffer gets the same record.
        bufferLength = kNeeded;
        return WSAEFAULT;
    }
    auto* bytes = reinterpret_cast<BYTE*>(results);
    // The result's pointers lead into the caller's own buffer, so they hold as long as that buffer
    // does and there is nothing to free.
    auto* serviceClass = reinterpret_cast<GUID*>(bytes + sizeof(WSAQUERYSETW));
    auto* blob = reinterpret_cast<BLOB*>(bytes + sizeof(WSAQUERYSETW) + sizeof(GUID));
    BYTE* record = bytes + sizeof(WSAQUERYSETW) + sizeof(GUID) + sizeof(BLOB);
    *serviceClass = m_serviceClass;
    std::memcpy(record, &m_records[m_next], sizeof(std::uint32_t));
    *blob = BLOB { sizeof(std::uint32_t), record };
    *results = WSAQUERYSETW { sizeof(WSAQUERYSETW), nullptr, serviceClass, NS_BTH, nullptr, blob };
    ++m_next;
    return 0;
}

} // namespace velmora::platform

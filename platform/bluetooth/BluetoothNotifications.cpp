/*
 * Keeps requests for Bluetooth events as records in a shared folder and delivers an event by
 * walking the live ones. requestBluetoothNotifications writes the class mask and the queue's
 * system name, and returns a handle to an object that owns the record. broadcastBluetoothEvent
 * reads both fields back and sends to the queues whose mask matches, so the two must agree on the
 * record's layout.
 */
#include "bluetooth/BluetoothNotifications.h"

#include "kernel/HandleTable.h"
#include "kernel/ObjectLookup.h"
#include "platform/device.h"
#include "platform/kernel.h"
#include "power/HeldRecord.h"
#include "power/MessageQueueObject.h"
#include "power/QueueFolder.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

namespace velmora::platform {

namespace {

// Nothing reads the record through this object; owning it ties the record's life to the request's.
class BluetoothRequestObject : public KernelObject {
public:
    explicit BluetoothRequestObject(std::unique_ptr<HeldRecord> record)
        : m_record(std::move(record))
    {
    }

private:
    std::unique_ptr<HeldRecord> m_record;
};

std::optional<std::filesystem::path> requestFolder()
{
    std::optional<std::filesystem::path> runtime = runtimeFolder();
    if (!runtime) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return std::nullopt;
    }
    return *runtime / "bluetooth" / "requests";
}

} // namespace

HANDLE requestBluetoothNotifications(const MessageQueueObject& queue, DWORD classes)
{
    std::optional<std::filesystem::path> folder = requestFolder();
    if (!folder) return nullptr;
    // Eight digits and the terminator: a mask of 0x100 becomes "00000100". The broadcast relies on
    // this fixed width.
    char kinds[9];
    std::snprintf(kinds, sizeof kinds, "%08x", classes);
    std::unique_ptr<HeldRecord> record
        = HeldRecord::create(*folder, std::string(kinds) + "\t" + queue.systemName() + "\t" + claimOwnerFields() + "\n");
    if (!record) return nullptr;
    return HandleTable::insert(std::make_shared<BluetoothRequestObject>(std::move(record)));
}

bool stopBluetoothNotifications(HANDLE request)
{
    // The type is checked first, so a handle to another kind of object is not removed here.
    if (!lookupObjectAs<BluetoothRequestObject>(request)) return false;
    return HandleTable::remove(request);
}

void broadcastBluetoothEvent(DWORD eventClass, const BTEVENT& event)
{
    std::optional<std::filesystem::path> folder = requestFolder();
    std::optional<QueueFolder> queues = QueueFolder::lockCurrentDevice();
    if (!folder || !queues) return;
    queues->removeAbandoned();
    std::string prefix = queues->systemNamePrefix();
    // Needed for the clean-up and the prefix alone, so it is not held during the sends.
    queues.reset();
    std::string message(reinterpret_cast<const char*>(&event), sizeof event);
    for (const std::string& record : HeldRecord::liveContents(*folder)) {
        size_t tab = record.find('\t');
        size_t next = tab == std::string::npos ? tab : record.find('\t', tab + 1);
        // The test for 8 also rejects a record without a tab, where tab is npos.
        if (tab != 8 || next == std::string::npos) continue;
        std::string classText = record.substr(0, 8);
        char* end = nullptr;
        unsigned long classes = std::strtoul(classText.c_str(), &end, 16);
        std::string queue = record.substr(tab + 1, next - tab - 1);
        // Only the device's own queues: a damaged record names no other queue of the system.
        if (*end == '\0' && (classes & eventClass) != 0 && queue.starts_with(prefix)) sendToQueue(queue, message);
    }
}

} // namespace velmora::platform

/*
 * Records requests as power claims and, for a broadcast, reads those claims back to find the
 * queues to send to. The kinds travel as text, so hexKinds and parseKinds must keep one format. A
 * broadcast builds its message once and sends it where the request's mask shares a bit with the
 * kind.
 */
#include "power/PowerNotifications.h"

#include "platform/power.h"
#include "power/MessageQueueObject.h"
#include "power/PowerClaimObject.h"
#include "power/QueueFolder.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

namespace velmora::platform {

namespace {

std::string hexKinds(DWORD kinds)
{
    char text[9];
    std::snprintf(text, sizeof text, "%08x", kinds);
    return text;
}

std::optional<DWORD> parseKinds(const std::string& text)
{
    // Eight hex digits fit 32 bits, so the cast below loses nothing; "0000000g" passes here, but
    // strtoul stops at the g.
    if (text.size() != 8) return std::nullopt;
    char* end = nullptr;
    unsigned long kinds = std::strtoul(text.c_str(), &end, 16);
    if (*end != '\0') return std::nullopt;
    return static_cast<DWORD>(kinds);
}

std::string broadcastBytes(DWORD kind, DWORD flags, const std::string& payload)
{
    POWER_BROADCAST header { kind, flags, static_cast<DWORD>(payload.size()), { 0 } };
    // Copies just the three 4-byte fields before the array, 12 bytes: a 6-byte payload makes an
    // 18-byte message.
    std::string bytes(reinterpret_cast<const char*>(&header), offsetof(POWER_BROADCAST, SystemPowerState));
    return bytes + payload;
}

} // namespace

HANDLE requestPowerNotifications(const MessageQueueObject& queue, DWORD kinds)
{
    return PowerClaimObject::create(PowerClaimKind::NotificationRequest, hexKinds(kinds) + "\t" + queue.systemName());
}

void broadcastPowerNotification(DWORD kind, DWORD flags, const std::string& payload)
{
    std::optional<QueueFolder> queues = QueueFolder::lockCurrentDevice();
    if (!queues) return;
    // The sender also clears away the queues of processes that died without closing them.
    queues->removeAbandoned();
    std::string prefix = queues->systemNamePrefix();
    // Lets go of the guard lock before the sends, so other processes need not wait for them.
    queues.reset();
    std::string message = broadcastBytes(kind, flags, payload);
    for (const std::vector<std::string>& request : livePowerClaims(PowerClaimKind::NotificationRequest)) {
        std::optional<DWORD> kinds = request.size() >= 2 ? parseKinds(request[0]) : std::nullopt;
        // Only the device's own queues: a damaged record names no other queue of the system.
        if (kinds && (*kinds & kind) != 0 && request[1].starts_with(prefix)) sendToQueue(request[1], message);
    }
}

} // namespace velmora::platform

/*
 * Turns call log entries into rows for display, reducing the start time to whole seconds since
 * 1970. The local time is worked out again on each request, by way of FILETIME.
 */
#include "services/phone/CallLogDataItem.h"

#include "framework/base/TimeConversion.h"

#include <platform/time.h>

namespace {

constexpr std::uint64_t kFileTimeOf1970 = 116444736000000000ull;
constexpr std::uint64_t kFileTimeUnitsPerSecond = 10000000ull;

std::uint64_t fileTimeValue(const FILETIME& time)
{
    return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

} // namespace

CallLogDataItem::CallLogDataItem(std::wstring name, std::wstring number, std::int32_t kind, std::int32_t time)
    : m_name(std::move(name))
    , m_number(std::move(number))
    , m_kind(kind)
    , m_time(time)
{
}

CallLogDataItem* CallLogDataItem::fromEntry(const CallLogEntry& entry)
{
    std::int32_t kind = entry.getKind() == 1 || entry.getKind() == 2 ? entry.getKind() : 0;
    auto seconds = static_cast<std::int32_t>(fileTimeToUnixSeconds(fileTimeValue(entry.getStartTime())));
    return new CallLogDataItem(entry.getName(), entry.getNumber(), kind, seconds);
}

std::int64_t CallLogDataItem::getLocalTime() const
{
    // Goes back to 100-nanosecond units: 60 seconds add 600,000,000 to the value of 1970.
    std::uint64_t units = kFileTimeOf1970 + static_cast<std::uint64_t>(m_time) * kFileTimeUnitsPerSecond;
    FILETIME utc { static_cast<DWORD>(units), static_cast<DWORD>(units >> 32) };
    FILETIME local {};
    // Without a conversion the UTC seconds are returned, so callers still get a usable moment.
    if (!FileTimeToLocalFileTime(&utc, &local)) return m_time;
    return static_cast<std::int64_t>(fileTimeToUnixSeconds(fileTimeValue(local)));
}

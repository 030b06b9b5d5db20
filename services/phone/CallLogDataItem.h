// One row of recent calls as the phone book shows it.
#pragma once

#include "framework/base/RefObject.h"
#include "services/phone/CallLogEntry.h"

#include <cstdint>
#include <string>

class CallLogDataItem : public RefObject {
public:
    CallLogDataItem(std::wstring name, std::wstring number, std::int32_t kind, std::int32_t time);
    // The row of a call-log entry: any kind but incoming and outgoing counts as missed; the start time in seconds
    // since 1970 (UTC).
    static CallLogDataItem* fromEntry(const CallLogEntry& entry);

    std::wstring getName() const { return m_name; }
    std::wstring getNumber() const { return m_number; }
    // Seconds since 1970, UTC.
    std::int32_t getTime() const { return m_time; }
    // The same moment as the device's local time, in the seconds the day rules (today, yesterday) count in.
    std::int64_t getLocalTime() const;
    bool isMissed() const { return m_kind == 0; }
    bool isIncoming() const { return m_kind == 1; }
    bool isOutgoing() const { return m_kind == 2; }

private:
    std::wstring m_name;
    std::wstring m_number;
    std::int32_t m_kind;
    std::int32_t m_time;
};

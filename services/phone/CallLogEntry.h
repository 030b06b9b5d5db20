// One record of the phone's call log, copied out of the platform's record.
#pragma once

#include "framework/base/RefObject.h"

#include <cstdint>
#include <platform/types.h>
#include <string>

class CallLogEntry : public RefObject {
public:
    CallLogEntry(const FILETIME& startTime, std::int32_t kind, std::wstring number, std::wstring name)
        : m_startTime(startTime)
        , m_kind(kind)
        , m_number(std::move(number))
        , m_name(std::move(name))
    {
    }

    // UTC.
    const FILETIME& getStartTime() const { return m_startTime; }
    // 0 missed, 1 incoming, 2 outgoing as recorded; the platform may give other values.
    std::int32_t getKind() const { return m_kind; }
    const std::wstring& getNumber() const { return m_number; }
    const std::wstring& getName() const { return m_name; }

private:
    FILETIME m_startTime;
    std::int32_t m_kind;
    std::wstring m_number;
    std::wstring m_name;
};

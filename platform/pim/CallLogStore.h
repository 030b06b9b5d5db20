// The call log and the call going on, as tables of the device's contacts store. Every process of the device that
// touches the phone opens the same file; SQLite's locking serialises their changes.
#pragma once

#include "platform/phone.h"
#include "registry/SqliteDatabase.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace velmora::platform {

enum class CallState : int {
    Idle = 0,
    Ringing = 1,
    Dialling = 2,
    Talking = 3,
};

struct CurrentCall {
    CallState state = CallState::Idle;
    std::wstring number;
    std::wstring name;
    FILETIME start {};
    // The call-log record of the call once it has one.
    std::optional<std::int64_t> record;
};

class CallLogStore {
public:
    // Opens the device's store (creating its tables when missing); false with the last error.
    bool openDefault();

    // A write transaction: every change a phone event makes happens in one.
    bool begin();
    bool commit();
    void rollback();

    // Newest first.
    std::optional<DWORD> count();
    // The record at a position counted from the newest; none when there is none (or the store fails).
    std::optional<CallLogRecord> recordAt(DWORD position);
    std::optional<std::vector<CallLogRecord>> all();
    std::optional<std::int64_t> add(const CallLogRecord& record);
    bool setEnd(std::int64_t record, const FILETIME& end);

    std::optional<CurrentCall> currentCall();
    bool setCurrentCall(const CurrentCall& call);

private:
    bool fail(DWORD error);

    SqliteDatabase m_database;
};

// FILETIME as the 64-bit count the store keeps.
std::int64_t fileTimeValue(const FILETIME& time);
FILETIME fileTimeFromValue(std::int64_t value);

} // namespace velmora::platform

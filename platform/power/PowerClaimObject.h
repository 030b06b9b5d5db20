// A power requirement or a power-notification request of this process. The handle's object holds the claim's record
// in the device (see HeldRecord), so other processes (the device tool, the status) see it while it lives, and the
// claim ends with its handle or with the process.
#pragma once

#include "kernel/HandleTable.h"
#include "power/HeldRecord.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velmora::platform {

enum class PowerClaimKind {
    Requirement, // "<device>\t<state>\t<pid>\t<program>"
    NotificationRequest, // "<kinds in hex>\t<queue's system name>\t<pid>\t<program>"
};

class PowerClaimObject : public KernelObject {
public:
    // A handle to a new claim whose record starts with the given fields; null with the last error.
    static HANDLE create(PowerClaimKind kind, const std::string& fields);

    PowerClaimKind kind() const { return m_kind; }

private:
    PowerClaimObject(PowerClaimKind kind, std::unique_ptr<HeldRecord> record);

    PowerClaimKind m_kind;
    std::unique_ptr<HeldRecord> m_record;
};

// The claims of the kind that live processes of the current device hold, each split into its fields.
std::vector<std::vector<std::string>> livePowerClaims(PowerClaimKind kind);
// Ends the claim of the kind that a handle names; false with ERROR_INVALID_HANDLE when it names none.
bool endPowerClaim(PowerClaimKind kind, HANDLE handle);

} // namespace velmora::platform

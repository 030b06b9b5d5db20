/*
 * Stores a claim as a tab-separated text record that lives with its handle, and reads such records
 * back as fields. Creation writes the record into the folder of the claim's kind before any object
 * or handle exists, so a failed write leaves neither. Listing reads the same folder, so
 * claimFolder must give both sides the same answer.
 */
#include "power/PowerClaimObject.h"

#include "kernel/ObjectLookup.h"
#include "platform/kernel.h"
#include "power/DevicePowerState.h"

namespace velmora::platform {

namespace {

namespace fs = std::filesystem;

std::optional<fs::path> claimFolder(PowerClaimKind kind)
{
    std::optional<fs::path> power = DevicePowerState::folder();
    if (!power) return std::nullopt;
    return *power / (kind == PowerClaimKind::Requirement ? "requirements" : "requests");
}

// Cuts the first line at each tab and keeps empty fields, so positions hold: "a\t\tb\n" gives "a",
// "" and "b", and an empty record gives one empty field.
std::vector<std::string> splitFields(const std::string& record)
{
    std::string line = record.substr(0, record.find('\n'));
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t tab = line.find('\t'); tab != std::string::npos; tab = line.find('\t', start)) {
        fields.push_back(line.substr(start, tab - start));
        start = tab + 1;
    }
    fields.push_back(line.substr(start));
    return fields;
}

} // namespace

PowerClaimObject::PowerClaimObject(PowerClaimKind kind, std::unique_ptr<HeldRecord> record)
    : m_kind(kind)
    , m_record(std::move(record))
{
}

HANDLE PowerClaimObject::create(PowerClaimKind kind, const std::string& fields)
{
    std::optional<fs::path> folder = claimFolder(kind);
    if (!folder) return nullptr;
    std::unique_ptr<HeldRecord> record = HeldRecord::create(*folder, fields + "\t" + claimOwnerFields() + "\n");
    if (!record) return nullptr;
    return HandleTable::insert(std::shared_ptr<PowerClaimObject>(new PowerClaimObject(kind, std::move(record))));
}

std::vector<std::vector<std::string>> livePowerClaims(PowerClaimKind kind)
{
    std::vector<std::vector<std::string>> claims;
    std::optional<fs::path> folder = claimFolder(kind);
    if (!folder) return claims;
    for (const std::string& record : HeldRecord::liveContents(*folder))
        claims.push_back(splitFields(record));
    return claims;
}

bool endPowerClaim(PowerClaimKind kind, HANDLE handle)
{
    std::shared_ptr<PowerClaimObject> claim = lookupObjectAs<PowerClaimObject>(handle);
    if (!claim || claim->kind() != kind) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    // This reference goes first, so that removing the handle can drop the last one and the record
    // with it.
    claim.reset();
    return HandleTable::remove(handle);
}

} // namespace velmora::platform

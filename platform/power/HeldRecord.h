// A claim of this process written as a file in a folder of the device's runtime folder ("this process holds a
// power requirement", "this queue wants notifications"). The process keeps a shared lock on the file while the claim
// lives, so the kernel ends the claim with the process: a reader that can lock a record exclusively has found one
// left by a dead process and removes it.
#pragma once

#include "kernel/FileDescriptor.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace velmora::platform {

class HeldRecord {
public:
    // Writes the record into folder (created when missing). The record appears whole and already held. Null with
    // the last error set when it cannot be written.
    static std::unique_ptr<HeldRecord> create(const std::filesystem::path& folder, const std::string& content);
    // The contents of the records that live processes hold, in the order of their names; the records of dead
    // processes are removed.
    static std::vector<std::string> liveContents(const std::filesystem::path& folder);

    // Removes the record, then lets go of it.
    ~HeldRecord();
    HeldRecord(const HeldRecord&) = delete;
    HeldRecord& operator=(const HeldRecord&) = delete;

private:
    HeldRecord(std::filesystem::path path, FileDescriptor file);

    std::filesystem::path m_path;
    FileDescriptor m_file;
};

// "<pid>\t<program>": who holds a claim, for the device's status.
std::string claimOwnerFields();

} // namespace velmora::platform

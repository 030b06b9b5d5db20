// The message queues of one device, as records in "<runtime folder>/queues": one file per queue, named after the
// queue's system name, on which every handle to that queue, in any process, keeps a shared lock. The last handle
// removes the queue and its record; a queue whose holders all died is removed by the next process of the device that
// opens a queue or sends to queues. Opening, closing and that removal happen under the folder's guard lock, so a
// process never opens a queue that another one is removing.
#pragma once

#include "kernel/FileDescriptor.h"

#include <filesystem>
#include <optional>
#include <string>

namespace velmora::platform {

class QueueFolder {
public:
    // The folder of the current device, locked while the object lives; none, with the last error, without a device.
    static std::optional<QueueFolder> lockCurrentDevice();
    // The same for a folder that lockCurrentDevice gave before (the device of a queue may no longer be the current
    // one); none when the folder went with its device.
    static std::optional<QueueFolder> lockExisting(const std::filesystem::path& folder);

    const std::filesystem::path& path() const { return m_path; }
    // "/velmora-<hash of the device root>-": the start of every system name of this device's queues.
    const std::string& systemNamePrefix() const { return m_prefix; }

    // Removes the queues that no live process holds.
    void removeAbandoned();
    // A hold on the queue's record, after removing the abandoned queues; existed tells whether another live handle
    // held it already. Invalid, with errno set, when the record cannot be made.
    FileDescriptor hold(const std::string& systemName, bool& existed);
    // Gives up a hold; the last one removes the queue and its record.
    void release(FileDescriptor hold, const std::string& systemName);

private:
    static std::optional<QueueFolder> lock(const std::filesystem::path& folder);
    QueueFolder(std::filesystem::path path, std::string prefix, FileDescriptor guard);

    std::filesystem::path m_path;
    std::string m_prefix;
    FileDescriptor m_guard;
};

// A 64-bit FNV-1a hash in 16 hexadecimal digits: queue names are derived from texts of any length this way.
std::string hashText(const std::string& text);

} // namespace velmora::platform

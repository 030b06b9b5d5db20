// The existence of a named mutex across the processes of one device: a lock file in the device's runtime folder
// on which every process holding the mutex keeps a shared flock. The name exists while any live process holds
// such a lock; the kernel drops the locks of a process that dies, so a dead holder leaves nothing that counts.
// Every look at a lock file (probe, take, release, delete) happens under one guard lock, so two processes
// creating the same name at once cannot both see it new.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "kernel/FileDescriptor.h"

namespace velmora::platform {

class NamedMutexLock {
public:
    // Takes a hold on the name; existed tells whether another holder already had it. Null, with the last error,
    // without a device root (ERROR_PATH_NOT_FOUND) or for a name too long for a file name (ERROR_INVALID_NAME).
    static std::unique_ptr<NamedMutexLock> acquire(const std::wstring& name, bool& existed);

    // The last holder removes the lock file.
    ~NamedMutexLock();
    NamedMutexLock(const NamedMutexLock&) = delete;
    NamedMutexLock& operator=(const NamedMutexLock&) = delete;

private:
    NamedMutexLock(FileDescriptor lock, std::filesystem::path path, std::filesystem::path guardPath);

    FileDescriptor m_lock;
    std::filesystem::path m_path;
    std::filesystem::path m_guardPath;
};

}  // namespace velmora::platform

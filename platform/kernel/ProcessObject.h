// A process: one this process started (a child, whose exit status it collects) or another live process of the
// machine opened by its id. Either is watched through a pidfd and signalled when it ends.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>

#include "kernel/FileDescriptor.h"
#include "kernel/WaitableObject.h"
#include "platform/types.h"

namespace velmora::platform {

class ProcessObject : public WaitableObject {
public:
    // This process: it never ends while anyone could wait for it.
    static std::shared_ptr<ProcessObject> current();
    // A live process of that id: the object already watching it, or a new one; null, with the last error, when
    // none runs (ERROR_INVALID_PARAMETER).
    static std::shared_ptr<ProcessObject> open(pid_t processId);
    // A child just spawned; the object collects its exit status.
    static std::shared_ptr<ProcessObject> adoptChild(pid_t processId, FileDescriptor processDescriptor);

    ProcessObject(pid_t processId, FileDescriptor processDescriptor, bool child);
    ~ProcessObject() override;

    pid_t processId() const { return m_processId; }
    bool isChild() const { return m_child; }
    int descriptor() const { return m_processDescriptor.get(); }
    // Ends this process at once when it is the current one. False, with the last error, when it has ended already.
    bool terminate(UINT exitCode);
    // STILL_ACTIVE while running; after the end, the exit status of a child's normal exit, or the code a
    // TerminateProcess of this process asked for. False, with ERROR_NOT_SUPPORTED, when Linux does not tell it.
    bool exitCode(DWORD& exitCode) const;

    // The watcher saw the process end; status is the wait status of a child. Takes the kernel lock.
    void ended(std::optional<int> waitStatus);

    bool isSignalledFor(const ThreadObject& waiter) const override { return m_ended; }

private:
    static std::shared_ptr<ProcessObject> watched(pid_t processId, FileDescriptor processDescriptor, bool child);
    bool hasEnded() const;

    const pid_t m_processId;
    const FileDescriptor m_processDescriptor;
    const bool m_child;
    std::uint64_t m_watchId = 0;
    // Guarded by the kernel lock.
    bool m_ended = false;
    std::optional<DWORD> m_exitCode;
    std::optional<DWORD> m_terminateCode;
};

}  // namespace velmora::platform

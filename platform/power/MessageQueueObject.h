// One end of a point-to-point message queue, on a POSIX message queue of the device (see QueueFolder for names and
// lifetime). A read end is waitable: it is signalled while a message waits, and QueueWatcher wakes its waiters when
// one arrives. A write end is never signalled: nothing here waits for room in a queue.
#pragma once

#include "kernel/FileDescriptor.h"
#include "kernel/WaitableObject.h"
#include "platform/power.h"
#include "power/MessageQueueDescriptor.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace velmora::platform {

class MessageQueueObject : public WaitableObject {
public:
    // Opens the named queue of the current device, or makes a new unnamed one; existed tells whether a named one
    // had other live handles. Null with the last error.
    static std::shared_ptr<MessageQueueObject> open(
        const std::optional<std::wstring>& name, const MSGQUEUEOPTIONS& options, bool& existed);
    ~MessageQueueObject() override;

    bool isSignalledFor(const ThreadObject& waiter) const override;

    // The calls of ReadMsgQueue and WriteMsgQueue on this end; false with the last error.
    bool read(void* buffer, DWORD bufferSize, DWORD& bytesRead, DWORD timeout, DWORD& flags);
    bool write(const void* data, DWORD size, DWORD timeout, DWORD flags);

    bool readAccess() const { return m_readAccess; }
    // The POSIX name other processes open to send to this queue.
    const std::string& systemName() const { return m_systemName; }
    int descriptor() const { return m_queue.get(); }

private:
    MessageQueueObject(MessageQueueDescriptor queue, FileDescriptor hold, std::filesystem::path folder,
        std::string systemName, bool readAccess, long messageSize);

    MessageQueueDescriptor m_queue;
    FileDescriptor m_hold;
    std::filesystem::path m_folder;
    std::string m_systemName;
    bool m_readAccess;
    long m_messageSize;
    std::uint64_t m_watch = 0;
};

// Sends one message to a queue by its system name without waiting: false when the queue is gone, full or takes no
// message that large.
bool sendToQueue(const std::string& systemName, const std::string& message);

} // namespace velmora::platform

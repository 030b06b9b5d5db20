#include "power/MessageQueueObject.h"

#include "kernel/SystemError.h"
#include "platform/kernel.h"
#include "platform/utf.h"
#include "power/FileBytes.h"
#include "power/QueueFolder.h"
#include "power/QueueWatcher.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <vector>

namespace velmora::platform {

namespace {

namespace fs = std::filesystem;

constexpr unsigned kAlertPriority = 1;
constexpr DWORD kKnownOptionFlags = MSGQUEUE_NOPRECOMMIT | MSGQUEUE_ALLOW_BROKEN;

// A limit of the system's message queues, or the fallback when it cannot be read.
long systemLimit(const char* file, long fallback)
{
    FileDescriptor limit(::open((std::string("/proc/sys/fs/mqueue/") + file).c_str(), O_RDONLY | O_CLOEXEC));
    if (!limit.valid()) return fallback;
    long value = std::atol(readBytesUpTo(limit.get(), 32).c_str());
    return value > 0 ? value : fallback;
}

bool validOptions(const MSGQUEUEOPTIONS& options)
{
    return options.dwSize == sizeof(MSGQUEUEOPTIONS) && (options.dwFlags & ~kKnownOptionFlags) == 0
        && options.cbMaxMessage > 0 && options.cbMaxMessage <= static_cast<DWORD>(systemLimit("msgsize_max", 8192));
}

// An unlimited queue, or one larger than the system lets a process make, holds as many messages as it allows.
long messageLimit(DWORD requested)
{
    long largest = systemLimit("msg_max", 10);
    return requested == 0 || requested > static_cast<DWORD>(largest) ? largest : static_cast<long>(requested);
}

// Milliseconds left until a deadline for poll: -1 without limit.
class Deadline {
public:
    explicit Deadline(DWORD timeout)
        : m_infinite(timeout == INFINITE)
        , m_end(std::chrono::steady_clock::now() + std::chrono::milliseconds(m_infinite ? 0 : timeout))
    {
    }
    int remaining() const
    {
        if (m_infinite) return -1;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(m_end - std::chrono::steady_clock::now());
        return static_cast<int>(std::clamp<long long>(left.count(), 0, INT_MAX));
    }

private:
    bool m_infinite;
    std::chrono::steady_clock::time_point m_end;
};

// Waits until the queue may have what the call needs; false when the time ran out.
bool waitFor(int descriptor, short event, const Deadline& deadline)
{
    int left = deadline.remaining();
    if (left == 0) return false;
    pollfd entry { descriptor, event, 0 };
    // A signal or an error also goes back to the queue, which then says what it is.
    return poll(&entry, 1, left) != 0;
}

std::string unnamedSystemName(const QueueFolder& folder)
{
    static std::atomic<unsigned long> s_counter { 0 };
    return folder.systemNamePrefix() + "u" + std::to_string(getpid()) + "-" + std::to_string(++s_counter);
}

} // namespace

MessageQueueObject::MessageQueueObject(MessageQueueDescriptor queue, FileDescriptor hold, fs::path folder,
    std::string systemName, bool readAccess, long messageSize)
    : m_queue(std::move(queue))
    , m_hold(std::move(hold))
    , m_folder(std::move(folder))
    , m_systemName(std::move(systemName))
    , m_readAccess(readAccess)
    , m_messageSize(messageSize)
{
}

MessageQueueObject::~MessageQueueObject()
{
    if (m_watch != 0) QueueWatcher::forget(m_watch, m_queue.get());
    m_queue.reset();
    std::optional<QueueFolder> folder = QueueFolder::lockExisting(m_folder);
    // A device removed while the queue was open leaves no record to tell whether this was the last handle; the
    // queue goes now, and handles that other processes still have keep working until they close them.
    if (folder)
        folder->release(std::move(m_hold), m_systemName);
    else
        mq_unlink(m_systemName.c_str());
}

std::shared_ptr<MessageQueueObject> MessageQueueObject::open(
    const std::optional<std::wstring>& name, const MSGQUEUEOPTIONS& options, bool& existed)
{
    if (!validOptions(options)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::optional<QueueFolder> folder = QueueFolder::lockCurrentDevice();
    if (!folder) return nullptr;
    mq_attr attributes {};
    attributes.mq_maxmsg = messageLimit(options.dwMaxMessages);
    attributes.mq_msgsize = static_cast<long>(options.cbMaxMessage);
    int access = options.bReadAccess ? O_RDONLY : O_WRONLY;
    int flags = access | O_CREAT | O_NONBLOCK | O_CLOEXEC | (name ? 0 : O_EXCL);
    std::string systemName;
    FileDescriptor hold;
    MessageQueueDescriptor queue;
    // An unnamed queue's name may be left by an earlier process of the same id on a device folder made anew.
    for (int attempt = 0; attempt < 8 && !queue.valid(); ++attempt) {
        systemName = name ? folder->systemNamePrefix() + "n" + hashText(toUtf8(*name)) : unnamedSystemName(*folder);
        hold = folder->hold(systemName, existed);
        if (!hold.valid()) {
            setLastErrorFromErrno(errno);
            return nullptr;
        }
        queue = MessageQueueDescriptor(mq_open(systemName.c_str(), flags, 0600, &attributes));
        if (queue.valid()) break;
        int failure = errno;
        folder->release(std::move(hold), systemName);
        if (name || failure != EEXIST) {
            // The system's count of queues is full.
            setLastErrorFromErrno(failure == ENOSPC ? ENOMEM : failure);
            return nullptr;
        }
    }
    if (!queue.valid()) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return nullptr;
    }
    mq_attr actual {};
    mq_getattr(queue.get(), &actual);
    std::shared_ptr<MessageQueueObject> object(new MessageQueueObject(std::move(queue), std::move(hold), folder->path(),
        systemName, options.bReadAccess != FALSE, actual.mq_msgsize));
    // The object's end takes the guard itself.
    folder.reset();
    if (object->m_readAccess) {
        object->m_watch = QueueWatcher::watch(object);
        if (object->m_watch == 0) return nullptr;
    }
    return object;
}

bool MessageQueueObject::isSignalledFor(const ThreadObject&) const
{
    mq_attr attributes {};
    return m_readAccess && mq_getattr(m_queue.get(), &attributes) == 0 && attributes.mq_curmsgs > 0;
}

bool MessageQueueObject::read(void* buffer, DWORD bufferSize, DWORD& bytesRead, DWORD timeout, DWORD& flags)
{
    if (!m_readAccess) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    // A POSIX queue hands out a message only into a buffer that can take its largest one.
    bool direct = bufferSize >= static_cast<DWORD>(m_messageSize);
    std::vector<char> staging(direct ? 0 : static_cast<size_t>(m_messageSize));
    char* target = direct ? static_cast<char*>(buffer) : staging.data();
    Deadline deadline(timeout);
    for (;;) {
        unsigned priority = 0;
        ssize_t got = mq_receive(m_queue.get(), target, static_cast<size_t>(m_messageSize), &priority);
        if (got >= 0) {
            bytesRead = static_cast<DWORD>(got);
            flags = priority >= kAlertPriority ? MSGQUEUE_MSGALERT : 0;
            if (static_cast<DWORD>(got) > bufferSize) {
                SetLastError(ERROR_INSUFFICIENT_BUFFER);
                return false;
            }
            if (!direct) std::memcpy(buffer, target, static_cast<size_t>(got));
            return true;
        }
        if (errno == EINTR) continue;
        if (errno != EAGAIN) {
            setLastErrorFromErrno(errno);
            return false;
        }
        if (!waitFor(m_queue.get(), POLLIN, deadline)) {
            SetLastError(ERROR_TIMEOUT);
            return false;
        }
    }
}

bool MessageQueueObject::write(const void* data, DWORD size, DWORD timeout, DWORD flags)
{
    if (m_readAccess) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    if (size > static_cast<DWORD>(m_messageSize)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return false;
    }
    unsigned priority = (flags & MSGQUEUE_MSGALERT) ? kAlertPriority : 0;
    Deadline deadline(timeout);
    for (;;) {
        if (mq_send(m_queue.get(), static_cast<const char*>(data), size, priority) == 0) return true;
        if (errno == EINTR) continue;
        if (errno != EAGAIN) {
            setLastErrorFromErrno(errno);
            return false;
        }
        if (!waitFor(m_queue.get(), POLLOUT, deadline)) {
            SetLastError(ERROR_TIMEOUT);
            return false;
        }
    }
}

bool sendToQueue(const std::string& systemName, const std::string& message)
{
    MessageQueueDescriptor queue(mq_open(systemName.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
    return queue.valid() && mq_send(queue.get(), message.data(), message.size(), 0) == 0;
}

} // namespace velmora::platform

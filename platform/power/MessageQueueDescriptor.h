// Owns one POSIX message queue descriptor and closes it.
#pragma once

#include <mqueue.h>
#include <utility>

namespace velmora::platform {

// Can be moved but not copied: a move leaves the source invalid, so one descriptor is not closed
// by two owners.
class MessageQueueDescriptor {
public:
    MessageQueueDescriptor() = default;
    explicit MessageQueueDescriptor(mqd_t descriptor)
        : m_descriptor(descriptor)
    {
    }
    ~MessageQueueDescriptor() { reset(); }
    MessageQueueDescriptor(MessageQueueDescriptor&& other) noexcept
        : m_descriptor(std::exchange(other.m_descriptor, invalid()))
    {
    }
    MessageQueueDescriptor& operator=(MessageQueueDescriptor&& other) noexcept
    {
        // Without this check a move onto itself would close the descriptor and end up invalid.
        if (this != &other) {
            reset();
            m_descriptor = std::exchange(other.m_descriptor, invalid());
        }
        return *this;
    }
    MessageQueueDescriptor(const MessageQueueDescriptor&) = delete;
    MessageQueueDescriptor& operator=(const MessageQueueDescriptor&) = delete;

    mqd_t get() const { return m_descriptor; }
    bool valid() const { return m_descriptor != invalid(); }
    void reset()
    {
        if (valid()) mq_close(m_descriptor);
        // Forgetting the closed descriptor makes a second reset harmless, such as the destructor's
        // after an explicit one.
        m_descriptor = invalid();
    }

private:
    // The value mq_open returns on failure, so its result can go straight into the constructor and
    // valid() then tells whether it worked.
    static mqd_t invalid() { return static_cast<mqd_t>(-1); }

    mqd_t m_descriptor = invalid();
};

} // namespace velmora::platform

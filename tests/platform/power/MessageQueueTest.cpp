// Point-to-point message queues on the device's POSIX queues: messages, waits, errors, names per device, and what a
// process that dies leaves behind.
#include "PowerTestSupport.h"

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <mqueue.h>
#include <platform/kernel.h>
#include <string>
#include <thread>
#include <unistd.h>

using velmora::test::PowerDevice;
using velmora::test::queueOptions;

namespace {

// Drives the message queue functions through small wrappers and checks, beside the results, what
// stays behind on the device and in the system. A queue has a read end and a write end, opened
// separately under one name, and leaves a record on its device that lasts until the last handle
// closes. The tests go from normal traffic and waits to refused calls, then to names on two
// devices and to queues left by a dead process. A PowerDevice has to exist before a queue can be
// created, and most failures are told apart by GetLastError right after the call.
bool write(HANDLE queue, const std::string& text, DWORD flags = 0, DWORD timeout = 0)
{
    return WriteMsgQueue(queue, const_cast<char*>(text.data()), static_cast<DWORD>(text.size()), timeout, flags);
}

// One message as read: its bytes and the flags it arrived with.
struct Received {
    std::string text;
    DWORD flags;
};

// Gives no value when the read fails; the reason is then still in GetLastError. With the default
// time-out of 0 it does not wait.
std::optional<Received> read(HANDLE queue, DWORD timeout = 0)
{
    char buffer[64];
    DWORD size = 0;
    // Starts as a value no message here carries, so a result of 0 was written by the read.
    DWORD flags = 0xFF;
    if (!ReadMsgQueue(queue, buffer, sizeof buffer, &size, timeout, &flags)) return std::nullopt;
    return Received { std::string(buffer, size), flags };
}

// Asks the system itself whether the queue behind a record exists. A record holds the name without
// the leading slash that POSIX wants.
bool systemQueueExists(const std::string& recordName)
{
    // Without O_CREAT the probe cannot bring the queue into being.
    mqd_t queue = mq_open(("/" + recordName).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (queue == static_cast<mqd_t>(-1)) return false;
    mq_close(queue);
    return true;
}

} // namespace

TEST(MessageQueue, NamedQueueCarriesMessagesAlertsFirstAndWakesAWaiter)
{
    PowerDevice device;
    MSGQUEUEOPTIONS readEnd = queueOptions(true);
    MSGQUEUEOPTIONS writeEnd = queueOptions(false);
    HANDLE reader = CreateMsgQueue(L"Remote Keys", &readEnd);
    ASSERT_NE(reader, nullptr);
    // On success the last error tells a new queue from an existing one: 0 for the first handle,
    // ERROR_ALREADY_EXISTS for the second.
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    HANDLE writer = CreateMsgQueue(L"Remote Keys", &writeEnd);
    ASSERT_NE(writer, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    // Both ends share one queue, and so one record.
    EXPECT_EQ(device.queueRecords().size(), 1u);

    EXPECT_EQ(WaitForSingleObject(reader, 0), WAIT_TIMEOUT);
    HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    DWORD woken = WAIT_FAILED;
    std::thread waiter([&] {
        // The stop event is not set during the wait, so the result must be the index of the
        // reader, 1.
        HANDLE objects[] = { stop, reader };
        woken = WaitForMultipleObjects(2, objects, FALSE, 20000);
    });
    // Gives the thread time to be waiting before the first message arrives.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(write(writer, "plain"));
    ASSERT_TRUE(write(writer, "alert", MSGQUEUE_MSGALERT));
    // The thread writes woken, so it is read after the join.
    waiter.join();
    EXPECT_EQ(woken, WAIT_OBJECT_0 + 1);

    // The wait took nothing out of the queue: both messages are still there, and the alert, though
    // written second, comes first.
    std::optional<Received> first = read(reader);
    std::optional<Received> second = read(reader);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->text, "alert");
    EXPECT_EQ(first->flags, MSGQUEUE_MSGALERT);
    EXPECT_EQ(second->text, "plain");
    EXPECT_EQ(second->flags, 0u);
    EXPECT_FALSE(read(reader));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TIMEOUT));
    EXPECT_EQ(WaitForSingleObject(reader, 0), WAIT_TIMEOUT) << "an emptied queue is no longer signalled";

    // A read that waits takes a message written meanwhile by another thread.
    std::thread late([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        write(writer, "late");
    });
    std::optional<Received> waited = read(reader, 20000);
    late.join();
    ASSERT_TRUE(waited);
    EXPECT_EQ(waited->text, "late");

    // The last handle removes the queue and its record; the name is new again afterwards.
    EXPECT_TRUE(CloseMsgQueue(writer));
    // The reader still holds the queue. Its CloseHandle below does the same as CloseMsgQueue
    // would, and as the last one it removes the record.
    EXPECT_EQ(device.queueRecords().size(), 1u);
    EXPECT_TRUE(CloseHandle(reader));
    EXPECT_TRUE(device.queueRecords().empty());
    HANDLE again = CreateMsgQueue(L"Remote Keys", &readEnd);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_FALSE(read(again)) << "nothing of the earlier queue is left";
    CloseMsgQueue(again);
    CloseHandle(stop);
}

TEST(MessageQueue, CallsRefuseWhatTheyCannotDo)
{
    PowerDevice device;
    struct BadOptions {
        const char* what;
        MSGQUEUEOPTIONS options;
    };
    const BadOptions cases[] = {
        { "wrong record size", { sizeof(MSGQUEUEOPTIONS) - 1, 0, 4, 64, TRUE } },
        { "no message size", { sizeof(MSGQUEUEOPTIONS), 0, 4, 0, TRUE } },
        { "message size beyond the system's", { sizeof(MSGQUEUEOPTIONS), 0, 4, 1u << 30, TRUE } },
        { "unknown flags", { sizeof(MSGQUEUEOPTIONS), 0x80, 4, 64, TRUE } },
    };
    // A copy for each round, because the function takes a pointer to options that are not const.
    for (BadOptions example : cases) {
        // Clears the error of the round before, which would otherwise satisfy the check below.
        SetLastError(0);
        EXPECT_EQ(CreateMsgQueue(nullptr, &example.options), nullptr) << example.what;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << example.what;
    }
    EXPECT_EQ(CreateMsgQueue(nullptr, nullptr), nullptr);

    // Room for two messages of at most 8 bytes, small enough to reach both limits quickly.
    MSGQUEUEOPTIONS readEnd = queueOptions(true, 2, 8);
    MSGQUEUEOPTIONS writeEnd = queueOptions(false, 2, 8);
    HANDLE reader = CreateMsgQueue(L"small", &readEnd);
    HANDLE writer = CreateMsgQueue(L"small", &writeEnd);
    ASSERT_TRUE(reader && writer);
    // The ends work in one direction: writing to the read end and reading from the write end are
    // both denied.
    EXPECT_FALSE(write(reader, "x"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(read(writer));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(WaitForSingleObject(writer, 0), WAIT_TIMEOUT) << "a write end is never signalled";
    // The text is 9 bytes long, one over the limit.
    EXPECT_FALSE(write(writer, "nine byte"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));

    // A full queue: the writer gives up after its time-out.
    ASSERT_TRUE(write(writer, "one"));
    ASSERT_TRUE(write(writer, "two"));
    auto before = std::chrono::steady_clock::now();
    EXPECT_FALSE(write(writer, "three", 0, 100));
    // Allows 10 ms less than the time-out asked for, so that clock rounding does not fail the
    // test.
    EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(90));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TIMEOUT));

    // A message larger than the reader's buffer is taken and dropped; the next one still reads.
    char tiny[2];
    DWORD size = 0;
    EXPECT_FALSE(ReadMsgQueue(reader, tiny, sizeof tiny, &size, 0, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    // The size is that of the whole message "one", not of the 2 bytes that would have fitted.
    EXPECT_EQ(size, 3u);
    std::optional<Received> next = read(reader);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->text, "two");
    // The queue is empty by now, yet the error is not a time-out: the missing buffer is what the
    // call reports.
    EXPECT_FALSE(ReadMsgQueue(reader, nullptr, 8, &size, 0, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

    // Handles of another kind are not queues.
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    // An event is a valid handle, but both queue calls refuse it, and CloseMsgQueue leaves it for
    // CloseHandle.
    EXPECT_FALSE(read(event));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(CloseMsgQueue(event));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    CloseHandle(event);
    CloseMsgQueue(reader);
    CloseMsgQueue(writer);
}

TEST(MessageQueue, NeedsADevice)
{
    // The variable names the current device. Without it even an unnamed queue is refused.
    unsetenv("VELMORA_DEVICE");
    MSGQUEUEOPTIONS options = queueOptions(true);
    EXPECT_EQ(CreateMsgQueue(nullptr, &options), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

TEST(MessageQueue, QueueNamesAreTheDevicesOwn)
{
    PowerDevice first;
    MSGQUEUEOPTIONS readEnd = queueOptions(true);
    MSGQUEUEOPTIONS writeEnd = queueOptions(false);
    HANDLE reader = CreateMsgQueue(L"Shared", &readEnd);
    ASSERT_NE(reader, nullptr);
    // A queue without a name gets a record as well, which makes two on this device.
    HANDLE unnamed = CreateMsgQueue(nullptr, &readEnd);
    ASSERT_NE(unnamed, nullptr);
    std::vector<std::string> firstRecords = first.queueRecords();
    ASSERT_EQ(firstRecords.size(), 2u);
    // "velmora-", the device's hash and "-".
    auto devicePart = [](const std::string& record) { return record.substr(0, 25); };
    // The first 25 characters are 8 for the prefix, 16 for the hash and 1 for the dash; they agree
    // within a device and differ between two.
    EXPECT_EQ(devicePart(firstRecords[0]), devicePart(firstRecords[1]));
    {
        // While this second device exists, new queues go to it, although the reader of the first
        // is still open.
        PowerDevice second;
        HANDLE writer = CreateMsgQueue(L"Shared", &writeEnd);
        ASSERT_NE(writer, nullptr);
        EXPECT_EQ(GetLastError(), ERROR_SUCCESS) << "the other device has no queue of that name";
        ASSERT_TRUE(write(writer, "for the second device only"));
        std::vector<std::string> secondRecords = second.queueRecords();
        ASSERT_EQ(secondRecords.size(), 1u);
        EXPECT_NE(devicePart(secondRecords[0]), devicePart(firstRecords[0]));
        CloseMsgQueue(writer);
    }
    EXPECT_EQ(WaitForSingleObject(reader, 0), WAIT_TIMEOUT) << "nothing crossed over from the other device";
    CloseMsgQueue(reader);
    CloseMsgQueue(unnamed);
}

TEST(MessageQueue, AProcessThatDiesLeavesNothingBehind)
{
    PowerDevice device;
    // The helper has ended when this returns, so whatever it left no longer has a living owner.
    ASSERT_EQ(velmora::test::runProgram({ std::string(VELMORA_TEST_BIN_DIR) + "/power-test-helper" }), 0);
    std::vector<std::string> left = device.queueRecords();
    ASSERT_EQ(left.size(), 2u) << "the records outlive the process until someone looks";
    for (const std::string& name : left)
        EXPECT_TRUE(systemQueueExists(name)) << name;

    // Read before a new queue is created, so the dead process's requirements and requests must be
    // left out of the status without that clean-up.
    velmora::platform::DevicePowerStatus status = velmora::test::powerStatus();
    EXPECT_TRUE(status.requirements.empty());
    EXPECT_TRUE(status.notificationRequests.empty());
    // The next queue of the device clears away the dead process's queues: the name is new again, and the
    // unnamed queue is gone from the system.
    MSGQUEUEOPTIONS readEnd = queueOptions(true);
    HANDLE fresh = CreateMsgQueue(L"Left behind", &readEnd);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS) << "a name that only a dead process held is new";
    std::vector<std::string> now = device.queueRecords();
    // Two records were left and one remains, that of the new queue.
    ASSERT_EQ(now.size(), 1u);
    for (const std::string& name : left) {
        // The new queue may carry the record name of the one it replaces; that system queue exists
        // again, so it is passed over.
        if (name == now[0]) continue;
        EXPECT_FALSE(systemQueueExists(name)) << name;
    }
    CloseMsgQueue(fresh);
}

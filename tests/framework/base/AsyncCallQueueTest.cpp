#include "framework/base/AsyncCallQueue.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <platform/kernel.h>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

struct Call {
    UINT_PTR parameter;
    WORD slot;
    DWORD threadId;
    Clock::time_point at;
};

// Records every call it gets.
class Recorder : public IZanTaskListener {
public:
    void onTask(LPVOID parameter, WORD slot) override { record(parameter, slot); }

    bool waitFor(size_t count)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, 10s, [&] { return m_calls.size() >= count; });
    }
    std::vector<Call> calls()
    {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }
    std::vector<UINT_PTR> parameters()
    {
        std::vector<UINT_PTR> result;
        for (const Call& call : calls())
            result.push_back(call.parameter);
        return result;
    }

    void record(LPVOID parameter, WORD slot)
    {
        std::lock_guard lock(m_mutex);
        m_calls.push_back({ reinterpret_cast<UINT_PTR>(parameter), slot, GetCurrentThreadId(), Clock::now() });
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Call> m_calls;
};

// An extended target that answers with the parameter's low bit.
class ExtendedRecorder : public IZanTaskListenerEx {
public:
    explicit ExtendedRecorder(Recorder& recorder)
        : m_recorder(recorder)
    {
    }
    INT onTask(LPVOID parameter, WORD slot) override
    {
        m_recorder.record(parameter, slot);
        return static_cast<INT>(reinterpret_cast<UINT_PTR>(parameter) & 1);
    }

private:
    Recorder& m_recorder;
};

LPVOID parameterOf(UINT_PTR value)
{
    return reinterpret_cast<LPVOID>(value);
}

class RunningQueue : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(AsyncCallQueue::create(&m_queue), S_OK); }
    void TearDown() override
    {
        if (m_queue) m_queue->destroy();
    }

    AsyncCallQueue* m_queue = nullptr;
};

TEST_F(RunningQueue, PlainCallsRunInOrderOnTheWorkerWithPauses)
{
    Recorder recorder;
    WORD slots[3] = {};
    for (UINT_PTR i = 0; i < 3; ++i)
        ASSERT_EQ(m_queue->post(&recorder, &slots[i], parameterOf(i * 2)), S_OK);
    EXPECT_EQ(slots[0], 0);
    EXPECT_EQ(slots[1], 1);
    EXPECT_EQ(slots[2], 2);
    ASSERT_TRUE(recorder.waitFor(3));
    std::vector<Call> calls = recorder.calls();
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(calls[i].parameter, i * 2);
        EXPECT_EQ(calls[i].slot, slots[i]);
        EXPECT_NE(calls[i].threadId, GetCurrentThreadId());
    }
    // The worker pauses 50 ms after each wake-up; the clocks may round a little.
    EXPECT_GE(calls[1].at - calls[0].at, 45ms);
    EXPECT_GE(calls[2].at - calls[1].at, 45ms);
}

// Runs an action on the worker, where the queue's lock is held: what it posts and cancels happens at once,
// before any of it can run.
class OnWorker : public IZanTaskListener {
public:
    explicit OnWorker(std::function<void()> action)
        : m_action(std::move(action))
    {
    }
    void onTask(LPVOID, WORD) override { m_action(); }

private:
    std::function<void()> m_action;
};

TEST_F(RunningQueue, ExtendedTargetAnsweringNonZeroSkipsThePause)
{
    Recorder recorder;
    ExtendedRecorder extended(recorder);
    // Odd parameters answer non-zero: eleven calls that let the next one follow at once, then a last one.
    OnWorker poster([&] {
        WORD slot = 0;
        for (UINT_PTR i = 1; i <= 21; i += 2)
            m_queue->postEx(&extended, &slot, parameterOf(i));
        m_queue->postEx(&extended, &slot, parameterOf(100));
    });
    WORD slot = 0;
    ASSERT_EQ(m_queue->post(&poster, &slot, nullptr), S_OK);
    ASSERT_TRUE(recorder.waitFor(12));
    std::vector<Call> calls = recorder.calls();
    // With a pause between each they would take at least 550 ms.
    EXPECT_LT(calls.back().at - calls.front().at, 275ms);
}

TEST_F(RunningQueue, CancelledSlotsAreNeverCalled)
{
    Recorder recorder;
    OnWorker poster([&] {
        WORD head = 0, middle = 0, last = 0, marker = 0;
        m_queue->post(&recorder, &head, parameterOf(1));
        m_queue->post(&recorder, &middle, parameterOf(2));
        m_queue->post(&recorder, &last, parameterOf(3));
        m_queue->cancel(head);
        m_queue->cancel(last);
        m_queue->post(&recorder, &marker, parameterOf(4));
    });
    WORD slot = 0;
    ASSERT_EQ(m_queue->post(&poster, &slot, nullptr), S_OK);
    ASSERT_TRUE(recorder.waitFor(2));
    EXPECT_EQ(recorder.parameters(), (std::vector<UINT_PTR> { 2, 4 }));
}

// Cancels the slot it was called for, which has already left the ring.
class CancelsItself : public IZanTaskListener {
public:
    explicit CancelsItself(AsyncCallQueue*& queue)
        : m_queue(queue)
    {
    }
    void onTask(LPVOID, WORD slot) override { m_queue->cancel(slot); }

private:
    AsyncCallQueue*& m_queue;
};

TEST_F(RunningQueue, CallCancellingItsOwnSlotLosesNoOtherCall)
{
    Recorder recorder;
    CancelsItself canceller(m_queue);
    OnWorker poster([&] {
        WORD slot = 0;
        m_queue->post(&canceller, &slot, nullptr);
        m_queue->post(&recorder, &slot, parameterOf(1));
    });
    WORD slot = 0;
    ASSERT_EQ(m_queue->post(&poster, &slot, nullptr), S_OK);
    EXPECT_TRUE(recorder.waitFor(1));
}

TEST_F(RunningQueue, ArgumentsAndSlotsOutOfRange)
{
    WORD slot = 7;
    EXPECT_EQ(m_queue->post(nullptr, &slot, nullptr), E_INVALIDARG);
    EXPECT_EQ(m_queue->postEx(nullptr, &slot, nullptr), E_INVALIDARG);
    EXPECT_EQ(slot, 7);
    m_queue->cancel(AsyncCallQueue::kSlotCount);
    m_queue->cancel(AsyncCallQueue::kInvalidSlot);
}

// Posts until the queue refuses because destroy has begun, then reports what the refusal looked like.
class PostsDuringDestroy : public Recorder {
public:
    explicit PostsDuringDestroy(AsyncCallQueue* queue)
        : m_queue(queue)
    {
    }
    void onTask(LPVOID parameter, WORD slot) override
    {
        if (parameter != nullptr) return;
        {
            std::lock_guard lock(m_mutex);
            m_started = true;
            m_changed.notify_all();
        }
        for (int attempt = 0; attempt < 10000; ++attempt) {
            WORD posted = 0;
            m_result = m_queue->post(this, &posted, parameterOf(1));
            m_slot = posted;
            if (m_result != S_OK) return;
            m_queue->cancel(posted);
            Sleep(1);
        }
    }
    bool waitUntilStarted()
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, 10s, [&] { return m_started; });
    }

    HRESULT m_result = S_OK;
    WORD m_slot = 0;

private:
    AsyncCallQueue* m_queue;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_started = false;
};

TEST(AsyncCallQueue, PostAfterDestroyHasBegunIsRefusedQuietly)
{
    AsyncCallQueue* queue = nullptr;
    ASSERT_EQ(AsyncCallQueue::create(&queue), S_OK);
    PostsDuringDestroy target(queue);
    WORD slot = 0;
    ASSERT_EQ(queue->post(&target, &slot, nullptr), S_OK);
    ASSERT_TRUE(target.waitUntilStarted());
    testing::internal::CaptureStdout();
    queue->destroy();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(target.m_result, E_UNEXPECTED);
    EXPECT_EQ(target.m_slot, AsyncCallQueue::kInvalidSlot);
}

TEST(AsyncCallQueue, FullRingRunsTheOldestCallOnThePostingThread)
{
    AsyncCallQueue* queue = nullptr;
    ASSERT_EQ(AsyncCallQueue::createWithoutWorkerForTest(&queue), S_OK);
    Recorder recorder;
    WORD slot = 0;
    for (UINT_PTR i = 0; i < AsyncCallQueue::kSlotCount; ++i) {
        ASSERT_EQ(queue->post(&recorder, &slot, parameterOf(i)), S_OK);
        ASSERT_EQ(slot, i);
    }
    EXPECT_TRUE(recorder.calls().empty());

    // The 1281st post runs call 0 here and takes its slot: the tail wraps from 1279 to 0.
    ASSERT_EQ(queue->post(&recorder, &slot, parameterOf(5000)), S_OK);
    EXPECT_EQ(slot, 0);
    ASSERT_EQ(recorder.calls().size(), 1u);
    EXPECT_EQ(recorder.calls()[0].parameter, 0u);
    EXPECT_EQ(recorder.calls()[0].threadId, GetCurrentThreadId());

    // The cancelled head (call 1) is dropped at once, so the next post finds room without running anything.
    queue->cancel(1);
    ASSERT_EQ(queue->post(&recorder, &slot, parameterOf(5001)), S_OK);
    EXPECT_EQ(slot, 1);
    EXPECT_EQ(recorder.calls().size(), 1u);

    // A cancelled later slot (call 4) stays until its turn and is then passed over.
    queue->cancel(4);
    for (UINT_PTR i = 0; i < 3; ++i)
        ASSERT_EQ(queue->post(&recorder, &slot, parameterOf(6000 + i)), S_OK);
    EXPECT_EQ(recorder.parameters(), (std::vector<UINT_PTR> { 0, 2, 3 }));

    queue->destroy();
    EXPECT_EQ(recorder.calls().size(), 3u) << "pending calls are dropped";
}

} // namespace

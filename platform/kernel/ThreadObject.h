// A thread as the device sees it: its id (the Linux thread id), its exit code, its priority and the mutexes it
// owns. Threads the platform did not start (the main thread, a library's threads) get one on first use.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <optional>
#include <vector>

#include "kernel/WaitableObject.h"
#include "platform/kernel.h"

namespace velmora::platform {

class MutexObject;
class WakeToken;

class ThreadObject : public WaitableObject {
public:
    // The calling thread's object.
    static std::shared_ptr<ThreadObject> current();
    // Starts a thread that runs start(parameter), held before its first instruction when suspended. None, with the
    // last error, when Linux refuses the thread.
    static std::shared_ptr<ThreadObject> start(LPTHREAD_START_ROUTINE start, LPVOID parameter, SIZE_T stackSize,
                                               bool suspended);

    ThreadObject(DWORD threadId, DWORD suspendCount);

    DWORD threadId() const { return m_threadId; }
    // STILL_ACTIVE while the thread runs.
    DWORD exitCode() const;
    // The exit code this thread ends with; called on the thread itself (ExitThread, the end of its routine).
    void setFinalExitCode(DWORD exitCode) { m_finalExitCode = exitCode; }
    // Publishes the exit code, abandons the mutexes still owned and completes the waits on this thread. Called on
    // the thread itself as it ends.
    void end();

    // The previous suspend count; the thread runs once it reaches 0.
    DWORD resume();

    // Records the priority and lowers the thread's nice value for the priorities below normal. Raising needs a
    // privilege Linux does not give the device's programs, so it is recorded and attempted, never refused.
    bool setPriority(int priority);
    int priority() const { return m_priority.load(); }

    // Kernel lock held.
    void addOwnedMutex(MutexObject* mutex) { m_ownedMutexes.push_back(mutex); }
    void removeOwnedMutex(MutexObject* mutex);

    // Ends a wait of this thread that includes it (a message posted to the thread).
    const std::shared_ptr<WakeToken>& wakeToken() const { return m_wakeToken; }

    bool isSignalledFor(const ThreadObject& waiter) const override { return m_ended; }

private:
    static void* run(void* startRecord);
    void publishThreadId(DWORD threadId);
    void waitUntilResumed();

    DWORD m_threadId;
    // The nice value the thread had when it got this object: the priorities are relative to it.
    int m_baseNice;
    std::atomic<int> m_priority{THREAD_PRIORITY_NORMAL};
    DWORD m_finalExitCode = 0;
    // Guarded by the kernel lock.
    bool m_ended = false;
    DWORD m_exitCode = STILL_ACTIVE;
    DWORD m_suspendCount;
    std::vector<MutexObject*> m_ownedMutexes;
    std::condition_variable m_started;
    std::shared_ptr<WakeToken> m_wakeToken;
};

}  // namespace velmora::platform

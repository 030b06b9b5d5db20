// The registry notifications of this process and the one thread that delivers them. The thread sleeps on the
// device's change signal (inotify), reads the hive's log of value changes since it last looked, and calls back
// the notifications whose values changed, in the order of the changes, one callback at a time.
#pragma once

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "kernel/FileDescriptor.h"
#include "registry/Hive.h"
#include "shell/RegistryWatch.h"

namespace velmora::platform {

class NotificationCenter {
public:
    static NotificationCenter& instance();

    // Registers a watch on the hive's value; the thread starts with the first watch.
    HRESULT add(const std::shared_ptr<Hive>& hive, std::unique_ptr<RegistryWatch> watch, HREGNOTIFY& notification);
    // Removes a watch, waiting for its running callback unless called from that callback; the thread ends
    // with the last watch.
    HRESULT close(HREGNOTIFY notification);

private:
    NotificationCenter();
    void run(const FileDescriptor& signal);
    FileDescriptor watchSignal() const;
    void waitForSignal(const FileDescriptor& signal) const;
    void deliverChanges();
    void resynchronise();
    // Offers a value's new state to one watch and calls it back when it is to be reported.
    void offer(ULONG_PTR handle, const std::optional<RegistryValue>& value);
    bool onThread() const { return std::this_thread::get_id() == m_threadId; }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::map<ULONG_PTR, std::shared_ptr<RegistryWatch>> m_watches;
    ULONG_PTR m_nextHandle = 0x10000;
    std::shared_ptr<Hive> m_hive;
    std::thread m_thread;
    std::thread::id m_threadId;
    bool m_running = false;
    ULONG_PTR m_calling = 0;
    LONGLONG m_sequence = 0;
    FileDescriptor m_wake;
};

}  // namespace velmora::platform

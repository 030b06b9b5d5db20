/*
 * Watches registry values and calls back when they change. Adding a watch records the value and
 * its sequence number in the hive and starts the thread if none runs. The thread then loops: it
 * waits for a signal or a timeout, ends if no watch is left, and otherwise reads the changes since
 * the last sequence and offers them to the matching watches. The mutex guards the shared state but
 * is released during callbacks, so a callback may itself add or close watches.
 */
#include "shell/NotificationCenter.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace velmora::platform {

namespace {

// Without inotify the thread looks at the hive this often; with it, this often as well, in case a signal was lost.
constexpr int PollMilliseconds = 250;
constexpr int SafetyMilliseconds = 2000;

// Both descriptors are non-blocking, so the loop ends once nothing is left to read. The bytes are
// dropped because they only wake the thread; what changed is read from the hive.
void drain(int descriptor)
{
    char buffer[4096];
    while (read(descriptor, buffer, sizeof buffer) > 0) {
    }
}

}  // namespace

NotificationCenter& NotificationCenter::instance()
{
    // Never destroyed: a notification thread may still be running while the process exits.
    static NotificationCenter* center = new NotificationCenter;
    return *center;
}

NotificationCenter::NotificationCenter() : m_wake(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
}

HRESULT NotificationCenter::add(const std::shared_ptr<Hive>& hive, std::unique_ptr<RegistryWatch> watch,
                                HREGNOTIFY& notification)
{
    std::lock_guard lock(m_mutex);
    // One thread follows one device: the one whose hive the running notifications watch.
    if (m_running && m_hive != hive) return HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED);
    std::optional<RegistryValue> value;
    LONGLONG sequence = 0;
    // The value and its sequence are taken together as the watch's starting point, so that later
    // changes can be told from those the value already contains.
    if (LONG result = hive->snapshot(watch->keyPath(), watch->valueName(), value, sequence); result != ERROR_SUCCESS)
        return HRESULT_FROM_WIN32(result);
    watch->start(std::move(value), sequence);
    if (!m_running) {
        // A joinable thread must be joined before m_thread is assigned, or the program terminates.
        // Joining under the lock cannot hang, as the old thread needs the mutex no more once it
        // has cleared m_running.
        if (m_thread.joinable()) m_thread.join();  // a thread that has ended after the last close from its callback
        m_hive = hive;
        m_sequence = sequence;
        m_running = true;
        // The signal is set up before the thread starts. The thread's first lock waits until this
        // method returns, so it finds the new watch in the map.
        m_thread = std::thread([this, signal = watchSignal()] { run(signal); });
        m_threadId = m_thread.get_id();
    }
    // Handles count up from 0x10000 in steps of 4 and so differ from 0, which in m_calling means
    // that no callback runs.
    ULONG_PTR handle = m_nextHandle;
    m_nextHandle += 4;
    m_watches.emplace(handle, std::shared_ptr<RegistryWatch>(std::move(watch)));
    notification = reinterpret_cast<HREGNOTIFY>(handle);
    return S_OK;
}

HRESULT NotificationCenter::close(HREGNOTIFY notification)
{
    ULONG_PTR handle = reinterpret_cast<ULONG_PTR>(notification);
    std::unique_lock lock(m_mutex);
    // Erasing comes first: from here on offer no longer finds the watch, so only a callback
    // already running has to be waited for.
    if (m_watches.erase(handle) == 0) return E_INVALIDARG;
    bool onThread = std::this_thread::get_id() == m_threadId;
    // On the notification thread this wait would never end, because m_calling is cleared only
    // after the callback has returned.
    if (!onThread) m_changed.wait(lock, [&] { return m_calling != handle; });
    if (!m_watches.empty()) return S_OK;
    std::uint64_t one = 1;
    // Wakes the thread at once; otherwise it would notice the empty map only at its next signal or
    // timeout.
    ssize_t written = write(m_wake.get(), &one, sizeof one);
    (void)written;
    if (onThread) return S_OK;  // the thread ends by itself once this callback has returned
    // Another thread may add a watch during this wait. The notification thread then goes on
    // running and must not be joined.
    m_changed.wait(lock, [&] { return !m_running || !m_watches.empty(); });
    if (!m_running && m_thread.joinable()) {
        m_thread.join();
        m_threadId = {};
    }
    return S_OK;
}

FileDescriptor NotificationCenter::watchSignal() const
{
    FileDescriptor signal(inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (!signal.valid()) return signal;
    std::filesystem::path folder = m_hive->stateFolder() / "run";
    if (inotify_add_watch(signal.get(), folder.c_str(), IN_CLOSE_WRITE | IN_MODIFY | IN_CREATE | IN_MOVED_TO) < 0)
        return FileDescriptor();
    return signal;
}

void NotificationCenter::run(const FileDescriptor& signal)
{
    // Linux allows 15 characters for a thread name, and this one uses them all.
    pthread_setname_np(pthread_self(), "registry-notify");
    // Changes made after the watches read their values but before the signal was watched.
    deliverChanges();
    for (;;) {
        waitForSignal(signal);
        {
            std::lock_guard lock(m_mutex);
            // The test and the clearing of m_running share one lock, so add sees either a thread
            // that will serve its watch or one that has ended. Dropping the hive lets the next
            // watch choose another.
            if (m_watches.empty()) {
                m_running = false;
                m_hive.reset();
                m_changed.notify_all();
                return;
            }
        }
        deliverChanges();
    }
}

void NotificationCenter::waitForSignal(const FileDescriptor& signal) const
{
    pollfd descriptors[2] = {{m_wake.get(), POLLIN, 0}, {signal.get(), POLLIN, 0}};
    int count = signal.valid() ? 2 : 1;
    // A timeout or an interrupted wait returns as well; the caller looks at the hive in either
    // case.
    if (poll(descriptors, count, signal.valid() ? SafetyMilliseconds : PollMilliseconds) <= 0) return;
    for (int index = 0; index < count; ++index) {
        if (descriptors[index].revents & POLLIN) drain(descriptors[index].fd);
    }
}

void NotificationCenter::deliverChanges()
{
    std::shared_ptr<Hive> hive;
    LONGLONG sequence;
    {
        std::lock_guard lock(m_mutex);
        hive = m_hive;
        sequence = m_sequence;
    }
    std::vector<RegistryChange> changes;
    bool complete = true;
    // A hive that cannot be read now is read again at the next signal.
    if (hive->changesSince(sequence, changes, complete) != ERROR_SUCCESS) return;
    if (!complete) {
        resynchronise();
        return;
    }
    for (const RegistryChange& change : changes) {
        std::vector<ULONG_PTR> matching;
        {
            std::lock_guard lock(m_mutex);
            // Handles are collected under the lock and offered after it, since offer takes the
            // lock itself. A watch started at sequence 12 skips changes up to 12, which its first
            // value already holds, and gets 13.
            for (const auto& [handle, watch] : m_watches) {
                if (watch->keyPath() == change.keyPath && watch->valueName() == change.valueName &&
                    watch->startSequence() < change.sequence)
                    matching.push_back(handle);
            }
        }
        for (ULONG_PTR handle : matching) offer(handle, change.value);
        std::lock_guard lock(m_mutex);
        m_sequence = change.sequence;
    }
}

void NotificationCenter::resynchronise()
{
    std::vector<std::pair<ULONG_PTR, std::shared_ptr<RegistryWatch>>> watches;
    std::shared_ptr<Hive> hive;
    {
        std::lock_guard lock(m_mutex);
        watches.assign(m_watches.begin(), m_watches.end());
        hive = m_hive;
    }
    for (const auto& [handle, watch] : watches) {
        std::optional<RegistryValue> value;
        LONGLONG sequence;
        if (hive->snapshot(watch->keyPath(), watch->valueName(), value, sequence) != ERROR_SUCCESS) return;
        offer(handle, value);
        std::lock_guard lock(m_mutex);
        // The maximum keeps the position from moving back.
        m_sequence = std::max(m_sequence, sequence);
    }
}

void NotificationCenter::offer(ULONG_PTR handle, const std::optional<RegistryValue>& value)
{
    std::shared_ptr<RegistryWatch> watch;
    {
        std::lock_guard lock(m_mutex);
        auto found = m_watches.find(handle);
        // A watch closed since its handle was collected is no longer found and gets no call.
        if (found == m_watches.end() || !found->second->consider(value)) return;
        watch = found->second;
        // Set under the same lock as the lookup, so close either removes the watch before it is
        // found or sees that its callback is running. The shared pointer keeps the watch alive if
        // it is erased during the call.
        m_calling = handle;
    }
    watch->call(reinterpret_cast<HREGNOTIFY>(handle), value);
    std::lock_guard lock(m_mutex);
    m_calling = 0;
    m_changed.notify_all();
}

}  // namespace velmora::platform

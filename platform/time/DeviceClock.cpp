/*
 * Keeps a wall and a tick offset that the processes of a device share through a small mapped file.
 * Both public operations take the process-wide mutex, then let current() find or open the mapping
 * for the present VELMORA_DEVICE. Reading needs no more than that, while update() also takes the
 * file's lock, so that its read, change and store are not interleaved with those of another
 * process. The order is mutex first, file lock second.
 */
#include "time/DeviceClock.h"

#include "platform/device.h"
#include "platform/kernel.h"

#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace velmora::platform {

namespace {

// A process whose device has no state folder yet looks again at most this often.
constexpr std::uint64_t probeIntervalMilliseconds = 1000;

// An atomic that is not lock-free may rely on a lock in the process's own memory, which would not
// hold back other processes using the same mapping.
static_assert(std::atomic<std::int64_t>::is_always_lock_free, "the shared offsets need lock-free words");

constexpr std::int64_t maximumOffset = DeviceClock::maximumOffsetMilliseconds;

// The wall offset may go either way, but the tick offset may not be negative.
bool inRange(const DeviceClockOffsets& offsets)
{
    return offsets.wallMilliseconds >= -maximumOffset && offsets.wallMilliseconds <= maximumOffset
        && offsets.tickMilliseconds >= 0 && offsets.tickMilliseconds <= maximumOffset;
}

// Waits for the exclusive lock and gives it back at the end of the scope. flock can fail, so
// callers check held() before they rely on it. The descriptor is borrowed, not closed here.
class FileLock {
public:
    explicit FileLock(int descriptor)
        : m_descriptor(descriptor)
        , m_held(flock(descriptor, LOCK_EX) == 0)
    {
    }
    ~FileLock()
    {
        if (m_held) flock(m_descriptor, LOCK_UN);
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    bool held() const { return m_held; }

private:
    int m_descriptor;
    bool m_held;
};

// What this process knows of its device, guarded by the mutex. The clock belongs to the
// VELMORA_DEVICE value in root and is null while no device is found.
struct ProcessClock {
    std::mutex mutex;
    bool opened = false;
    std::string root;
    std::unique_ptr<DeviceClock> clock;
    std::uint64_t nextProbe = 0;
};

ProcessClock& processClock()
{
    static ProcessClock* state = new ProcessClock; // outlives every static destructor that reads the time
    return *state;
}

} // namespace

std::uint64_t monotonicMilliseconds()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000u + static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
}

std::int64_t realTimeMilliseconds()
{
    timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Takes over the descriptor and the mapping; the destructor releases both.
DeviceClock::DeviceClock(int descriptor, Shared* shared)
    : m_descriptor(descriptor)
    , m_shared(shared)
{
}

DeviceClock::~DeviceClock()
{
    munmap(m_shared, sizeof(Shared));
    close(m_descriptor);
}

std::unique_ptr<DeviceClock> DeviceClock::open(const std::filesystem::path& file)
{
    int descriptor = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (descriptor < 0) return nullptr;
    {
        // Only ever grow the file: a concurrent opener must not cut offsets another process wrote.
        FileLock lock(descriptor);
        struct stat status { };
        // The size is read under the lock, so two openers do not both act on an old size. Growing
        // fills the file with zero bytes, which read as no offset. It must happen before the
        // mapping is used, since touching a page beyond the end of the file raises SIGBUS.
        if (!lock.held() || fstat(descriptor, &status) != 0
            || (status.st_size < static_cast<off_t>(sizeof(Shared)) && ftruncate(descriptor, sizeof(Shared)) != 0)) {
            close(descriptor);
            return nullptr;
        }
    }
    void* mapping = mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED, descriptor, 0);
    if (mapping == MAP_FAILED) {
        close(descriptor);
        return nullptr;
    }
    return std::unique_ptr<DeviceClock>(new DeviceClock(descriptor, static_cast<Shared*>(mapping)));
}

// Called with the process clock's mutex held. The device can change while the process runs (tests point
// VELMORA_DEVICE at a fresh root), so the mapping follows the variable.
DeviceClock* DeviceClock::current()
{
    ProcessClock& state = processClock();
    const char* value = std::getenv("VELMORA_DEVICE");
    std::string_view root = value ? value : "";
    std::uint64_t now = monotonicMilliseconds();
    // An open clock is reused while the variable stays the same. Without one, the folders are
    // looked at again after the interval: a failed look at 5000 ms answers null until 5999 and is
    // repeated at 6000.
    if (state.opened && root == state.root && (state.clock || now < state.nextProbe)) return state.clock.get();
    if (!state.opened || root != state.root) state.clock.reset();
    state.opened = true;
    state.root = root;
    state.nextProbe = now + probeIntervalMilliseconds;
    std::error_code error;
    auto folder = stateFolder();
    if (!folder || !std::filesystem::is_directory(*folder, error)) return nullptr;
    auto runtime = runtimeFolder();
    if (runtime) state.clock = open(*runtime / "clock");
    return state.clock.get();
}

DeviceClockOffsets DeviceClock::read() const
{
    DeviceClockOffsets offsets { m_shared->wallMilliseconds.load(std::memory_order_acquire),
        m_shared->tickMilliseconds.load(std::memory_order_acquire) };
    return inRange(offsets) ? offsets : DeviceClockOffsets {};
}

DeviceClockOffsets DeviceClock::offsets()
{
    ProcessClock& state = processClock();
    // Held until the offsets are read, because current() in another thread may unmap the clock.
    std::lock_guard<std::mutex> guard(state.mutex);
    DeviceClock* clock = current();
    return clock ? clock->read() : DeviceClockOffsets {};
}

bool DeviceClock::update(const Change& change)
{
    ProcessClock& state = processClock();
    std::lock_guard<std::mutex> guard(state.mutex);
    // Clearing the flag also skips the probe interval and makes current() drop and reopen an
    // existing mapping.
    state.opened = false; // look at the device again: the tool may have just created it
    DeviceClock* clock = current();
    if (!clock) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    FileLock lock(clock->m_descriptor);
    if (!lock.held()) {
        SetLastError(ERROR_LOCK_VIOLATION);
        return false;
    }
    // The change sees the values read under the lock, so steps from two processes add up. It must
    // not call offsets() or update() itself: the mutex is already held and is not recursive.
    std::optional<DeviceClockOffsets> next = change(clock->read());
    if (!next || !inRange(*next)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    clock->m_shared->wallMilliseconds.store(next->wallMilliseconds, std::memory_order_release);
    clock->m_shared->tickMilliseconds.store(next->tickMilliseconds, std::memory_order_release);
    return true;
}

} // namespace velmora::platform

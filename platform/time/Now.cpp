// "Now" for every reader of the wall time, and the operations of the device clock.
#include "platform/kernel.h"
#include "platform/time.h"
#include "time/Calendar.h"
#include "time/DeviceClock.h"
#include "time/LocalTime.h"

#include <atomic>
#include <time.h>

namespace velmora::platform {

namespace {

// While set, deviceNowUnits returns the fixed value and leaves out both the real time and the
// device's offset.
std::atomic<bool> s_nowFixed { false };
std::atomic<std::int64_t> s_fixedNow { 0 };

constexpr std::int64_t maximumOffset = DeviceClock::maximumOffsetMilliseconds;

std::int64_t realTimeUnits()
{
    timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    // One unit is 100 ns, so the nanoseconds are divided by 100.
    return unitsFromUnixSeconds(now.tv_sec) + now.tv_nsec / 100;
}

} // namespace

std::int64_t deviceNowUnits()
{
    if (s_nowFixed.load(std::memory_order_acquire)) return s_fixedNow.load(std::memory_order_acquire);
    return realTimeUnits() + DeviceClock::offsets().wallMilliseconds * fileTimeUnitsPerMillisecond;
}

void setNowForTest(bool fixed, const FILETIME& utc)
{
    // The value goes in before the flag, so a reader that sees the flag set also sees this value
    // or a later one.
    s_fixedNow.store(fileTimeUnits(utc), std::memory_order_release);
    s_nowFixed.store(fixed, std::memory_order_release);
}

DeviceClockOffsets deviceClockOffsets()
{
    return DeviceClock::offsets();
}

bool setDeviceTime(const FILETIME& utc)
{
    std::int64_t units = fileTimeUnits(utc);
    // A file time with its top bit set reads as negative. Times too far from the real time are
    // refused in the change below.
    if (units < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    std::int64_t target = (units - unixEpochAsFileTime) / fileTimeUnitsPerMillisecond;
    return DeviceClock::update([target](DeviceClockOffsets current) -> std::optional<DeviceClockOffsets> {
        // Read inside the change, once the file's lock is held, so that waiting for the lock does
        // not make the new time late.
        std::int64_t real = realTimeMilliseconds();
        std::int64_t wall = target - real;
        if (wall < -maximumOffset || wall > maximumOffset) return std::nullopt;
        // The tick count follows jumps forward but not back. From a wall offset of 1000, setting
        // 5000 adds 4000 to the ticks; going on to 2000 leaves them alone.
        std::int64_t forward = wall - current.wallMilliseconds;
        if (forward > 0) current.tickMilliseconds += forward;
        current.wallMilliseconds = wall;
        return current;
    });
}

bool advanceDeviceClock(std::uint64_t milliseconds)
{
    // Checked before the cast, which could turn a huge value negative. It also keeps the sums
    // below far from overflow; update() then refuses a sum beyond the limit.
    if (milliseconds > static_cast<std::uint64_t>(maximumOffset)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    auto step = static_cast<std::int64_t>(milliseconds);
    return DeviceClock::update([step](DeviceClockOffsets current) -> std::optional<DeviceClockOffsets> {
        current.wallMilliseconds += step;
        current.tickMilliseconds += step;
        return current;
    });
}

// Returns the wall time to the real time but keeps the tick offset, so that the tick count does
// not jump back.
bool resetDeviceClock()
{
    return DeviceClock::update([](DeviceClockOffsets current) -> std::optional<DeviceClockOffsets> {
        current.wallMilliseconds = 0;
        return current;
    });
}

} // namespace velmora::platform

void GetSystemTimeAsFileTime(LPFILETIME fileTime)
{
    if (fileTime != nullptr) *fileTime = velmora::platform::makeFileTime(velmora::platform::deviceNowUnits());
}

void GetSystemTime(LPSYSTEMTIME systemTime)
{
    using namespace velmora::platform;
    if (systemTime == nullptr) return;
    *systemTime = systemTimeFromUnits(deviceNowUnits()).value_or(SYSTEMTIME {});
}

// Fills in zeros when the present time cannot be expressed as a local time.
void GetLocalTime(LPSYSTEMTIME systemTime)
{
    using namespace velmora::platform;
    if (systemTime == nullptr) return;
    std::optional<std::int64_t> local = localUnitsFromUtc(deviceNowUnits());
    *systemTime = local ? systemTimeFromUnits(*local).value_or(SYSTEMTIME {}) : SYSTEMTIME {};
}

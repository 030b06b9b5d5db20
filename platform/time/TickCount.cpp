/*
 * Gives the tick count as the monotonic clock plus the device's tick offset, or a fixed value
 * while a test has set one.
 */
#include "platform/kernel.h"
#include "time/DeviceClock.h"

#include <atomic>

namespace {
std::atomic<bool> s_tickCountFixed { false };
std::atomic<DWORD> s_fixedTickCount { 0 };
} // namespace

DWORD GetTickCount()
{
    if (s_tickCountFixed.load(std::memory_order_acquire)) return s_fixedTickCount.load(std::memory_order_acquire);
    std::uint64_t offset = static_cast<std::uint64_t>(velmora::platform::DeviceClock::offsets().tickMilliseconds);
    // Truncation is the wrap: callers compare tick counts as unsigned differences.
    return static_cast<DWORD>(velmora::platform::monotonicMilliseconds() + offset);
}

namespace velmora::platform {

void setTickCountForTest(bool fixed, DWORD value)
{
    // Stored before the flag, so a reader that finds the flag set does not get an older value.
    s_fixedTickCount.store(value, std::memory_order_release);
    s_tickCountFixed.store(fixed, std::memory_order_release);
}

} // namespace velmora::platform

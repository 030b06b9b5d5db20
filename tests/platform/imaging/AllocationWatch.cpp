/*
 * Replaces the program's global new and delete with malloc and free, so that request sizes can be
 * noted while a watch lives. The constructor clears the shared maximum, starts recording and,
 * outside AddressSanitizer, lowers the address space limit; the destructor stops recording and
 * puts the limit back. Flag and maximum belong to the whole process, so requests from other
 * threads count too, and only one watch may live at a time.
 */
#include "AllocationWatch.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <sys/resource.h>
#include <unistd.h>

namespace {

std::atomic<bool> s_watching { false };
std::atomic<std::size_t> s_largest { 0 };

void record(std::size_t size)
{
    if (!s_watching.load(std::memory_order_relaxed)) return;
    std::size_t seen = s_largest.load(std::memory_order_relaxed);
    // A failed exchange loads the current maximum into seen. With 100 seen, 300 asked for and 500
    // stored meanwhile by another thread, seen becomes 500 and the loop ends without lowering it.
    while (size > seen && !s_largest.compare_exchange_weak(seen, size, std::memory_order_relaxed)) { }
}

// In bytes, from the first number in statm, which counts pages; 0 means unknown. The only caller
// is compiled out under AddressSanitizer.
[[maybe_unused]] std::size_t addressSpaceInUse()
{
    std::FILE* file = std::fopen("/proc/self/statm", "re");
    if (!file) return 0;
    unsigned long pages = 0;
    int read = std::fscanf(file, "%lu", &pages);
    std::fclose(file);
    return read == 1 ? pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE)) : 0;
}

void* allocate(std::size_t size) noexcept
{
    record(size);
    // malloc(0) may return null, which operator new would take for a failure.
    return std::malloc(size ? size : 1);
}

} // namespace

// Every form of new and delete, so none is left to a sanitizer's own pairing with a different allocator.
void* operator new(std::size_t size)
{
    if (void* memory = allocate(size)) return memory;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size)
{
    return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return allocate(size);
}
void operator delete(void* memory) noexcept
{
    std::free(memory);
}
void operator delete[](void* memory) noexcept
{
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept
{
    std::free(memory);
}
void operator delete(void* memory, const std::nothrow_t&) noexcept
{
    std::free(memory);
}
void operator delete[](void* memory, const std::nothrow_t&) noexcept
{
    std::free(memory);
}

#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options()
{
    return "max_allocation_size_mb=512:allocator_may_return_null=0";
}
#endif

namespace velmora::test {

AllocationWatch::AllocationWatch(std::size_t addressSpaceMargin)
{
    s_largest = 0;
    s_watching = true;
#if !defined(__SANITIZE_ADDRESS__)
    rlimit limit {};
    std::size_t inUse = addressSpaceInUse();
    // Without a known size no limit is set and m_limited stays false, so the destructor leaves the
    // limit alone; recording works all the same.
    if (inUse == 0 || getrlimit(RLIMIT_AS, &limit) != 0) return;
    m_previousLimit = limit.rlim_cur;
    // Only the soft limit moves. The hard one stays, so the destructor may raise the soft limit
    // again without privileges.
    limit.rlim_cur = inUse + addressSpaceMargin;
    m_limited = setrlimit(RLIMIT_AS, &limit) == 0;
#endif
}

AllocationWatch::~AllocationWatch()
{
    s_watching = false;
    if (!m_limited) return;
    rlimit limit {};
    getrlimit(RLIMIT_AS, &limit);
    limit.rlim_cur = m_previousLimit;
    setrlimit(RLIMIT_AS, &limit);
}

std::size_t AllocationWatch::largestRequest() const
{
    return s_largest.load();
}

} // namespace velmora::test

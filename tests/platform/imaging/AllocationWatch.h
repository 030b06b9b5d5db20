// Shows that a decode allocated nothing large. While a watch lives it records the largest single request made
// through operator new (the decoder's own buffers), and outside AddressSanitizer, whose shadow memory takes the
// address space, it keeps the process's address space within a margin of what it uses now, so a large
// allocation by libpng or libjpeg fails as well. Under AddressSanitizer its allocator refuses, and reports, any
// single allocation above 512 MiB in this test program.
#pragma once

#include <cstddef>

namespace velmora::test {

class AllocationWatch {
public:
    explicit AllocationWatch(std::size_t addressSpaceMargin);
    ~AllocationWatch();
    AllocationWatch(const AllocationWatch&) = delete;
    AllocationWatch& operator=(const AllocationWatch&) = delete;

    std::size_t largestRequest() const;

private:
    bool m_limited = false;
    unsigned long m_previousLimit = 0;
};

} // namespace velmora::test

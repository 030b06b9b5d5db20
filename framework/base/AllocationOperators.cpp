// The global allocation operators of the main program, over the private heap.
//
// The plain, array, nothrow and sized forms all meet in PrivateHeap, so a block always goes back through the
// same header rule whichever form freed it. The aligned forms stay the C++ library's own: they pair among
// themselves and never reach these.
#include "framework/base/PrivateHeap.h"

#include <new>

namespace {

void* allocateOrThrow(std::size_t size)
{
    void* block = PrivateHeap::allocate(size);
    if (block == nullptr) throw std::bad_alloc();
    return block;
}

} // namespace

void* operator new(std::size_t size)
{
    return allocateOrThrow(size);
}

void* operator new[](std::size_t size)
{
    return allocateOrThrow(size);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return PrivateHeap::allocate(size);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return PrivateHeap::allocate(size);
}

void operator delete(void* block) noexcept
{
    PrivateHeap::release(block);
}

void operator delete[](void* block) noexcept
{
    PrivateHeap::release(block);
}

void operator delete(void* block, std::size_t) noexcept
{
    PrivateHeap::release(block);
}

void operator delete[](void* block, std::size_t) noexcept
{
    PrivateHeap::release(block);
}

void operator delete(void* block, const std::nothrow_t&) noexcept
{
    PrivateHeap::release(block);
}

void operator delete[](void* block, const std::nothrow_t&) noexcept
{
    PrivateHeap::release(block);
}

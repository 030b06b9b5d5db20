// A heap of HeapCreate: blocks from malloc behind a small header (a magic and the owning heap) and per-heap
// accounting. The allocation operators of a program may run through a heap, so nothing here allocates with new
// or takes a lock that an allocation could need again. Heaps are therefore not in the handle table: a heap handle
// is the heap's address, checked against the list of live heaps before use.
#pragma once

#include <cstdint>
#include <mutex>

#include "platform/types.h"

namespace velmora::platform {

class Heap {
public:
    // Null when out of memory. maximumSize 0: no limit.
    static Heap* create(SIZE_T maximumSize);
    // The live heap a handle names, or null.
    static Heap* fromHandle(HANDLE handle);
    // The heap behind LocalAlloc: always there, never destroyed.
    static Heap& local();
    // The heap a block belongs to (destroyed heaps too), or null when memory is no block of any heap.
    static Heap* ownerOf(const void* memory);

    HANDLE handle() { return this; }
    // Null when out of memory or beyond the heap's maximum size.
    void* allocate(SIZE_T bytes, bool zeroed);
    // Frees a block of this heap.
    void release(void* memory);
    SIZE_T sizeOf(const void* memory) const;
    bool isDestroyed() const;
    // The heap stops giving blocks; the blocks still in use stay valid, and the record goes with the last of them.
    void destroy();

private:
    struct alignas(16) BlockHeader {
        std::uint64_t magic;
        Heap* heap;
        SIZE_T size;
        std::uint64_t reserved;
    };
    static_assert(sizeof(BlockHeader) % 16 == 0, "blocks stay 16-byte aligned");

    explicit Heap(SIZE_T maximumSize) : m_maximumSize(maximumSize) { }
    static BlockHeader* headerOf(const void* memory);
    // Takes a block out of the accounting; the record goes with the last block of a destroyed heap.
    void forget(SIZE_T bytes);
    // Destroyed and empty: the record must go. m_mutex held.
    bool finished() const { return m_destroyed && m_blockCount == 0; }

    const SIZE_T m_maximumSize;
    mutable std::mutex m_mutex;
    SIZE_T m_bytesInUse = 0;
    SIZE_T m_blockCount = 0;
    bool m_destroyed = false;
    Heap* m_next = nullptr;
};

}  // namespace velmora::platform

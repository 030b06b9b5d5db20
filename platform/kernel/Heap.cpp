/*
 * Hands out malloc blocks with a header in front that names the owning heap, so a bare pointer
 * leads back to its heap without a search. Live heaps form a linked list under one lock, while
 * each heap counts its blocks under its own. The record is freed by whoever makes it both
 * destroyed and empty: destroy() when no block is left, otherwise the forget() of the last block.
 */
#include "kernel/Heap.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace velmora::platform {

namespace {

constexpr std::uint64_t kLiveMagic = 0x4B4C424C4F434B31ull;
constexpr std::uint64_t kFreedMagic = 0x4B4C4246524545ull;

// The live heaps, a short list walked under a plain mutex.
struct LiveHeaps {
    std::mutex mutex;
    Heap* first = nullptr;
};

LiveHeaps& liveHeaps()
{
    // The program's operator new may itself allocate through a heap, and would then re-enter this
    // initialisation.
    static LiveHeaps* s_heaps = new (std::malloc(sizeof(LiveHeaps))) LiveHeaps;
    return *s_heaps;
}

}  // namespace

Heap* Heap::create(SIZE_T maximumSize)
{
    void* memory = std::malloc(sizeof(Heap));
    if (memory == nullptr) return nullptr;
    Heap* heap = new (memory) Heap(maximumSize);
    LiveHeaps& heaps = liveHeaps();
    std::lock_guard guard(heaps.mutex);
    heap->m_next = heaps.first;
    heaps.first = heap;
    return heap;
}

Heap* Heap::fromHandle(HANDLE handle)
{
    LiveHeaps& heaps = liveHeaps();
    std::lock_guard guard(heaps.mutex);
    for (Heap* heap = heaps.first; heap; heap = heap->m_next) {
        if (heap == handle) return heap;
    }
    return nullptr;
}

Heap& Heap::local()
{
    static Heap* s_local = create(0);
    return *s_local;
}

Heap::BlockHeader* Heap::headerOf(const void* memory)
{
    return const_cast<BlockHeader*>(static_cast<const BlockHeader*>(memory) - 1);
}

Heap* Heap::ownerOf(const void* memory)
{
    if (memory == nullptr) return nullptr;
    BlockHeader* header = headerOf(memory);
    return header->magic == kLiveMagic ? header->heap : nullptr;
}

void* Heap::allocate(SIZE_T bytes, bool zeroed)
{
    // Keeps header plus bytes from wrapping round to a small size.
    if (bytes > std::numeric_limits<SIZE_T>::max() - sizeof(BlockHeader)) return nullptr;
    {
        std::lock_guard guard(m_mutex);
        if (m_destroyed) return nullptr;
        // The subtraction cannot wrap, as the bytes in use never exceed a nonzero maximum: with
        // 100 of 256 in use, 157 bytes are refused and 156 fit.
        if (m_maximumSize != 0 && bytes > m_maximumSize - m_bytesInUse) return nullptr;
        // Counted before malloc runs, so a destroy() in between leaves the record alone until this
        // block is settled.
        m_bytesInUse += bytes;
        ++m_blockCount;
    }
    void* memory = zeroed ? std::calloc(1, sizeof(BlockHeader) + bytes) : std::malloc(sizeof(BlockHeader) + bytes);
    if (memory == nullptr) {
        forget(bytes);
        return nullptr;
    }
    auto* header = new (memory) BlockHeader{kLiveMagic, this, bytes, 0};
    return header + 1;
}

void Heap::release(void* memory)
{
    BlockHeader* header = headerOf(memory);
    SIZE_T bytes = header->size;
    // A second release of the block no longer finds a live header.
    header->magic = kFreedMagic;
    std::free(header);
    forget(bytes);
}

void Heap::forget(SIZE_T bytes)
{
    bool last;
    {
        std::lock_guard guard(m_mutex);
        m_bytesInUse -= bytes;
        --m_blockCount;
        last = finished();
    }
    // Decided under the mutex but acted on after the guard has unlocked it, since the mutex is
    // part of the record being freed.
    if (last) {
        this->~Heap();
        std::free(this);
    }
}

SIZE_T Heap::sizeOf(const void* memory) const
{
    return headerOf(memory)->size;
}

bool Heap::isDestroyed() const
{
    std::lock_guard guard(m_mutex);
    return m_destroyed;
}

void Heap::destroy()
{
    {
        LiveHeaps& heaps = liveHeaps();
        std::lock_guard guard(heaps.mutex);
        for (Heap** link = &heaps.first; *link; link = &(*link)->m_next) {
            if (*link != this) continue;
            *link = m_next;
            break;
        }
    }
    bool last;
    {
        std::lock_guard guard(m_mutex);
        m_destroyed = true;
        last = finished();
    }
    if (last) {
        this->~Heap();
        std::free(this);
    }
}

}  // namespace velmora::platform

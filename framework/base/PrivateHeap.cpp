#include "framework/base/PrivateHeap.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace {

constexpr DWORD kHeapOptions = 0x1000;
constexpr SIZE_T kInitialSize = 0x600000;

// Sixteen bytes keep every block aligned as the C heap aligns its own.
struct alignas(alignof(std::max_align_t)) BlockHeader {
    HANDLE heap; // null: the C heap
};
static_assert(sizeof(BlockHeader) == alignof(std::max_align_t));

struct HeapState {
    HeapState() { InitializeCriticalSection(&lock); }
    // The lock lives as long as the process: a thread left running may still allocate after destroy.
    CRITICAL_SECTION lock;
    std::atomic<bool> active { false };
    HANDLE heap = nullptr;
};

HeapState& state()
{
    // Trivially destructible, so it outlives every static destructor that may still free a block.
    static HeapState s_state;
    return s_state;
}

BlockHeader* headerOf(const void* block)
{
    return const_cast<BlockHeader*>(static_cast<const BlockHeader*>(block) - 1);
}

} // namespace

DWORD PrivateHeap::create()
{
    HeapState& heapState = state();
    EnterCriticalSection(&heapState.lock);
    DWORD result = ERROR_SUCCESS;
    if (!heapState.active) {
        heapState.heap = HeapCreate(kHeapOptions, kInitialSize, 0);
        if (heapState.heap) {
            heapState.active = true;
        } else {
            result = GetLastError();
            std::printf("[KLT ERROR] Error creating heap 0x%X\n", static_cast<unsigned>(result));
        }
    }
    LeaveCriticalSection(&heapState.lock);
    return result;
}

void PrivateHeap::destroy()
{
    HeapState& heapState = state();
    EnterCriticalSection(&heapState.lock);
    if (heapState.active) {
        heapState.active = false;
        HeapValidate(heapState.heap, 0, nullptr);
        // The platform keeps a destroyed heap's blocks until each is freed, so blocks still out stay valid.
        HeapDestroy(heapState.heap);
        heapState.heap = nullptr;
    }
    LeaveCriticalSection(&heapState.lock);
}

bool PrivateHeap::isActive()
{
    return state().active;
}

HANDLE PrivateHeap::heapOf(const void* block)
{
    return block ? headerOf(block)->heap : nullptr;
}

void* PrivateHeap::allocate(std::size_t size)
{
    bool tooLarge = size > std::numeric_limits<std::size_t>::max() - sizeof(BlockHeader);
    HeapState& heapState = state();
    if (heapState.active) {
        EnterCriticalSection(&heapState.lock);
        HANDLE heap = heapState.heap;
        if (heap) {
            auto* header
                = tooLarge ? nullptr : static_cast<BlockHeader*>(HeapAlloc(heap, 0, sizeof(BlockHeader) + size));
            if (header == nullptr) std::_Exit(-1);
            header->heap = heap;
            LeaveCriticalSection(&heapState.lock);
            return header + 1;
        }
        LeaveCriticalSection(&heapState.lock);
    }
    if (tooLarge) return nullptr;
    auto* header = static_cast<BlockHeader*>(std::malloc(sizeof(BlockHeader) + size));
    if (header == nullptr) return nullptr;
    header->heap = nullptr;
    return header + 1;
}

void PrivateHeap::release(void* block)
{
    if (block == nullptr) return;
    BlockHeader* header = headerOf(block);
    if (header->heap == nullptr) {
        std::free(header);
        return;
    }
    HeapState& heapState = state();
    bool locked = heapState.active;
    if (locked) EnterCriticalSection(&heapState.lock);
    HeapFree(header->heap, 0, header);
    if (locked) LeaveCriticalSection(&heapState.lock);
}

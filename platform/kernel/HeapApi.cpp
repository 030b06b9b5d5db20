// HeapCreate and its relatives, LocalAlloc and LocalFree.
#include "kernel/Heap.h"
#include "platform/kernel.h"

using velmora::platform::Heap;

namespace {

// The heap of a block given together with its heap's handle; null, with the last error, when they do not belong
// together. A block of a destroyed heap answers to any handle: its heap is gone, the block is not.
Heap* heapOfBlock(HANDLE heap, LPCVOID memory)
{
    Heap* owner = Heap::ownerOf(memory);
    if (owner && (owner->isDestroyed() || owner == Heap::fromHandle(heap))) return owner;
    SetLastError(owner ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
    return nullptr;
}

}  // namespace

HANDLE HeapCreate(DWORD, SIZE_T, SIZE_T maximumSize)
{
    Heap* heap = Heap::create(maximumSize);
    if (heap == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return heap->handle();
}

BOOL HeapDestroy(HANDLE heap)
{
    Heap* live = Heap::fromHandle(heap);
    if (live == nullptr || live == &Heap::local()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    live->destroy();
    return TRUE;
}

LPVOID HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes)
{
    Heap* live = Heap::fromHandle(heap);
    if (live == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    void* memory = live->allocate(bytes, (flags & HEAP_ZERO_MEMORY) != 0);
    if (memory == nullptr) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return memory;
}

BOOL HeapFree(HANDLE heap, DWORD, LPVOID memory)
{
    if (memory == nullptr) return TRUE;
    Heap* owner = heapOfBlock(heap, memory);
    if (owner == nullptr) return FALSE;
    owner->release(memory);
    return TRUE;
}

BOOL HeapValidate(HANDLE heap, DWORD, LPCVOID memory)
{
    Heap* live = Heap::fromHandle(heap);
    if (live == nullptr) return FALSE;
    return memory == nullptr || Heap::ownerOf(memory) == live;
}

SIZE_T HeapSize(HANDLE heap, DWORD, LPCVOID memory)
{
    Heap* owner = heapOfBlock(heap, memory);
    return owner ? owner->sizeOf(memory) : static_cast<SIZE_T>(-1);
}

HLOCAL LocalAlloc(UINT flags, SIZE_T bytes)
{
    // Movable blocks (handles that must be locked to reach the memory) are not part of this platform.
    if ((flags & ~static_cast<UINT>(LMEM_ZEROINIT)) != LMEM_FIXED) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    void* memory = Heap::local().allocate(bytes, (flags & LMEM_ZEROINIT) != 0);
    if (memory == nullptr) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return memory;
}

HLOCAL LocalFree(HLOCAL memory)
{
    if (memory == nullptr) return nullptr;
    if (Heap::ownerOf(memory) != &Heap::local()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return memory;
    }
    Heap::local().release(memory);
    return nullptr;
}

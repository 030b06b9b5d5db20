// The process-private heap behind the main program's global allocation operators.
//
// Until create and after destroy (and always in the plug-in, which never creates it) blocks come from the
// C heap. Every block carries a small header naming the heap it came from, so a release always returns it
// to its own heap, whenever it happens.
#pragma once

#include <cstddef>
#include <platform/kernel.h>

class PrivateHeap {
public:
    PrivateHeap() = delete;

    // 0 on success, also when the heap exists already; otherwise the system error code, and the heap stays
    // inactive.
    static DWORD create();
    // Ends the private heap's use; nothing when it is not active. Blocks still out stay valid and are freed as
    // they come back.
    static void destroy();
    static bool isActive();
    // The platform heap a block of these operators came from; null for a block of the C heap.
    static HANDLE heapOf(const void* block);

    // Null only while the heap is inactive and the C heap has nothing left; while it is active a failure
    // ends the program with exit code -1.
    static void* allocate(std::size_t size);
    // A null block does nothing.
    static void release(void* block);
};

/*
 * Exercises the heap calls and the LocalAlloc calls beside them: sizes and alignment, the limit of
 * a heap, which heap a block belongs to, and what outlives a destroyed heap. Each test creates its
 * own heaps, so limits and ownership never carry over from one test to another. Blocks are
 * normally freed before their heap is destroyed; one test reverses that order on purpose.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/kernel.h"

namespace {

bool allZero(const void* memory, size_t size)
{
    const auto* bytes = static_cast<const unsigned char*>(memory);
    for (size_t index = 0; index < size; ++index) {
        if (bytes[index] != 0) return false;
    }
    return true;
}

}  // namespace

TEST(Heap, GivesAlignedBlocksOfTheSizeAsked)
{
    HANDLE heap = HeapCreate(0x1000, 0x600000, 0);
    ASSERT_NE(heap, nullptr);
    std::vector<void*> blocks;
    // Size 0 must still give a real block whose HeapSize is 0, and 15, 16 and 17 lie around the
    // 16-byte alignment.
    for (SIZE_T size : {0, 1, 15, 16, 17, 1000, 100000}) {
        void* block = HeapAlloc(heap, 0, size);
        ASSERT_NE(block, nullptr) << size;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 16, 0u) << size;
        EXPECT_EQ(HeapSize(heap, 0, block), size);
        std::memset(block, 0xAB, size);
        blocks.push_back(block);
    }
    for (void* block : blocks) EXPECT_TRUE(HeapFree(heap, 0, block));

    // Each round dirties its block before freeing it, so a block made from reused memory passes
    // only if it is cleared again. A single round could succeed on memory that was zero anyway.
    for (int round = 0; round < 20; ++round) {
        void* block = HeapAlloc(heap, HEAP_ZERO_MEMORY, 4096);
        ASSERT_TRUE(allZero(block, 4096)) << "round " << round;
        std::memset(block, 0xCD, 4096);
        HeapFree(heap, 0, block);
    }
    EXPECT_TRUE(HeapDestroy(heap));
}

TEST(Heap, KeepsAccountOfItsMaximumSize)
{
    // The limit counts the bytes asked for: 600 + 600 = 1200 exceeds 1000, 600 + 400 fits exactly,
    // and freeing the first 600 leaves 400 in use, so another 600 fits.
    HANDLE heap = HeapCreate(0, 0, 1000);
    void* first = HeapAlloc(heap, 0, 600);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(HeapAlloc(heap, 0, 600), nullptr) << "beyond the maximum";
    void* rest = HeapAlloc(heap, 0, 400);
    EXPECT_NE(rest, nullptr) << "exactly up to the maximum";
    HeapFree(heap, 0, first);
    void* again = HeapAlloc(heap, 0, 600);
    EXPECT_NE(again, nullptr) << "freed bytes count again";
    HeapFree(heap, 0, again);
    HeapFree(heap, 0, rest);
    HeapDestroy(heap);
}

TEST(Heap, TellsItsBlocksFromOthers)
{
    HANDLE first = HeapCreate(0, 0, 0);
    HANDLE second = HeapCreate(0, 0, 0);
    void* block = HeapAlloc(first, 0, 32);
    EXPECT_TRUE(HeapValidate(first, 0, block));
    // Without a block the question is about the heap itself, so a live heap answers true.
    EXPECT_TRUE(HeapValidate(first, 0, nullptr));
    EXPECT_FALSE(HeapValidate(second, 0, block));
    // A refused free must leave the block intact, since its own heap still frees it below.
    EXPECT_FALSE(HeapFree(second, 0, block));
    // Failure is -1 rather than 0, because 0 is the valid size of an empty block.
    EXPECT_EQ(HeapSize(second, 0, block), static_cast<SIZE_T>(-1));
    EXPECT_TRUE(HeapFree(first, 0, nullptr));
    EXPECT_TRUE(HeapFree(first, 0, block));
    EXPECT_FALSE(CloseHandle(first)) << "a heap is no kernel object";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    HeapDestroy(second);
    HeapDestroy(first);
}

TEST(Heap, DestroyKeepsTheBlocksStillInUse)
{
    HANDLE heap = HeapCreate(0, 0, 0);
    auto* block = static_cast<char*>(HeapAlloc(heap, 0, 64));
    std::strcpy(block, "still here");
    ASSERT_TRUE(HeapDestroy(heap));
    // The old handle has to be recognised as no longer a heap, so that each later call on it fails
    // with an error.
    EXPECT_FALSE(HeapDestroy(heap));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(HeapAlloc(heap, 0, 16), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(HeapValidate(heap, 0, nullptr));

    EXPECT_STREQ(block, "still here");
    std::strcpy(block, "and writable");
    EXPECT_TRUE(HeapFree(heap, 0, block)) << "a block of a destroyed heap is simply freed";
}

TEST(LocalAlloc, GivesFixedBlocksZeroedOnRequest)
{
    void* zeroed = LocalAlloc(LPTR, 256);
    ASSERT_NE(zeroed, nullptr);
    EXPECT_TRUE(allZero(zeroed, 256));
    // LocalFree returns null on success and hands the pointer back on failure.
    EXPECT_EQ(LocalFree(zeroed), nullptr);
    EXPECT_EQ(LocalFree(nullptr), nullptr);

    HANDLE heap = HeapCreate(0, 0, 0);
    void* heapBlock = HeapAlloc(heap, 0, 8);
    EXPECT_EQ(LocalFree(heapBlock), heapBlock) << "not a local block";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    // The refused LocalFree left the block with its heap, so it is still freed here.
    HeapFree(heap, 0, heapBlock);
    HeapDestroy(heap);

    const UINT movable = 0x0002;
    EXPECT_EQ(LocalAlloc(movable, 16), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

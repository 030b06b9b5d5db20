// This binary links the program's allocation operators, so everything it allocates, the test framework's
// own objects included, goes through the private heap's rules.
#include "framework/base/PrivateHeap.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <new>
#include <platform/kernel.h>
#include <string>
#include <vector>

// Lets the death test ask for more memory than exists and see the allocator say no.
extern "C" const char* __asan_default_options()
{
    return "allocator_may_return_null=1";
}

namespace {

constexpr std::size_t kImpossible = std::numeric_limits<std::size_t>::max() / 2;

TEST(PrivateHeap, EachBlockGoesBackToTheHeapItCameFrom)
{
    auto* before = new std::string(100, 'c');
    ASSERT_EQ(PrivateHeap::heapOf(before), nullptr);

    ASSERT_EQ(PrivateHeap::create(), 0u);
    EXPECT_EQ(PrivateHeap::create(), 0u) << "a second create changes nothing";
    ASSERT_TRUE(PrivateHeap::isActive());
    auto* during = new std::vector<int>(1000, 7);
    HANDLE heap = PrivateHeap::heapOf(during);
    ASSERT_NE(heap, nullptr);
    EXPECT_TRUE(HeapValidate(heap, 0, nullptr));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(during) % alignof(std::max_align_t), 0u);

    // A block from before the heap existed still goes to the C heap.
    delete before;

    PrivateHeap::destroy();
    EXPECT_FALSE(PrivateHeap::isActive());
    EXPECT_FALSE(HeapValidate(heap, 0, nullptr)) << "the platform heap is gone";
    auto* after = new int(3);
    EXPECT_EQ(PrivateHeap::heapOf(after), nullptr);

    // A block of the destroyed heap is still whole and is simply freed.
    EXPECT_EQ(during->at(999), 7);
    delete during;
    delete after;
    PrivateHeap::destroy();
}

TEST(PrivateHeap, EveryOperatorFormMeetsTheSameRule)
{
    ASSERT_EQ(PrivateHeap::create(), 0u);
    auto* array = new char[33];
    auto* nothrow = new (std::nothrow) double(1.5);
    auto* nothrowArray = new (std::nothrow) int[5];
    // The aligned forms stay the C++ library's and pair among themselves.
    struct alignas(64) Wide {
        char bytes[64];
    };
    auto* aligned = new Wide;
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(aligned) % 64, 0u);
    for (const void* block :
        { static_cast<const void*>(array), static_cast<const void*>(nothrow), static_cast<const void*>(nothrowArray) })
        EXPECT_NE(PrivateHeap::heapOf(block), nullptr);
    PrivateHeap::destroy();
    delete[] array;
    delete nothrow;
    delete[] nothrowArray;
    delete aligned;
    ::operator delete(nullptr);
}

TEST(PrivateHeap, WithoutTheHeapAFailedAllocationIsReported)
{
    ASSERT_FALSE(PrivateHeap::isActive());
    EXPECT_EQ(PrivateHeap::allocate(kImpossible), nullptr);
    EXPECT_EQ(::operator new[](kImpossible, std::nothrow), nullptr);
    EXPECT_THROW(static_cast<void>(::operator new(kImpossible)), std::bad_alloc);
    EXPECT_EQ(PrivateHeap::allocate(std::numeric_limits<std::size_t>::max()), nullptr);
}

TEST(PrivateHeapDeathTest, OutOfMemoryWhileActiveEndsTheProgram)
{
    EXPECT_EXIT(
        {
            PrivateHeap::create();
            static_cast<void>(::operator new(kImpossible, std::nothrow));
        },
        testing::ExitedWithCode(255), "");
}

} // namespace

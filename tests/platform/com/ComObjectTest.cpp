/*
 * Tests the reference counting and interface lookup that ComObject supplies, and the ownership
 * rules of ComPtr on top of it. A new object starts with one reference, which adopt takes over
 * without adding another. Counts are read from the return values of AddRef and Release, and the
 * end of an object from the shared destruction counter.
 */
#include "TestObjects.h"

#include <gtest/gtest.h>
#include <thread>
#include <vector>

using namespace velmora::platform;
using velmora::test::CountedStream;
using velmora::test::s_destroyed;

TEST(ComObject, AnswersEveryInterfaceOfTheChainWithOneIdentity)
{
    auto stream = ComPtr<IStream>::adopt(new CountedStream);
    void* unknown = nullptr;
    void* sequential = nullptr;
    void* again = nullptr;
    ASSERT_EQ(stream->QueryInterface(IID_IUnknown, &unknown), S_OK);
    ASSERT_EQ(stream->QueryInterface(IID_ISequentialStream, &sequential), S_OK);
    ASSERT_EQ(static_cast<IUnknown*>(sequential)->QueryInterface(IID_IStream, &again), S_OK);
    EXPECT_EQ(unknown, stream.get());
    EXPECT_EQ(sequential, stream.get());
    EXPECT_EQ(again, stream.get());
    // Three references handed out, one held: the next AddRef counts five.
    EXPECT_EQ(stream->AddRef(), 5u);
    // Gives back the three query results and the probing AddRef, leaving the one that the ComPtr
    // holds.
    for (int reference = 0; reference < 4; ++reference)
        stream->Release();

    void* other = &other;
    EXPECT_EQ(stream->QueryInterface(IID_IClassFactory, &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(stream->QueryInterface(IID_IStream, nullptr), E_POINTER);
}

TEST(ComObject, LastReleaseDeletesOnceAcrossThreads)
{
    s_destroyed = 0;
    IStream* stream = new CountedStream;
    constexpr int threads = 8;
    constexpr int rounds = 10000;
    // Each worker's reference is taken before any worker starts, so the count stands at 9 and
    // cannot reach zero early. After the joins only the creator's reference is left.
    for (int thread = 0; thread < threads; ++thread)
        stream->AddRef();
    std::vector<std::thread> workers;
    for (int thread = 0; thread < threads; ++thread) {
        workers.emplace_back([stream] {
            for (int round = 0; round < rounds; ++round) {
                stream->AddRef();
                stream->Release();
            }
            stream->Release();
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_EQ(s_destroyed, 0);
    EXPECT_EQ(stream->Release(), 0u);
    EXPECT_EQ(s_destroyed, 1);
}

TEST(ComPtr, ReleasesWhatItHoldsAndNothingMore)
{
    s_destroyed = 0;
    {
        auto owner = ComPtr<IStream>::adopt(new CountedStream);
        ComPtr<IStream> copy = owner;
        ComPtr<ISequentialStream> sequential;
        ASSERT_EQ(copy.queryInterface(sequential), S_OK);
        // The move hands over copy's reference without changing the count, which is 3: owner,
        // sequential and moved.
        ComPtr<IStream> moved = std::move(copy);
        EXPECT_FALSE(copy);
        owner.reset();
        EXPECT_EQ(s_destroyed, 0);
        // After owner's reset two references remain. Detach passes moved's one to raw, whose
        // release leaves 1 for sequential, and the end of the scope destroys the object.
        IStream* raw = moved.detach();
        EXPECT_EQ(raw->Release(), 1u);
    }
    EXPECT_EQ(s_destroyed, 1);
}

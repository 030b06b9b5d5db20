/*
 * Exercises the table that maps class ids to creator functions, through registration,
 * CoCreateInstance and CoGetClassObject. The fixture initialises COM on the test's thread and
 * registers the counted stream, and both are undone afterwards, so each test starts from the same
 * table. Failures are checked on two sides: the returned code, and an out pointer that must come
 * back null. The shared destruction counter shows whether objects made along the way were
 * released.
 */
#include "TestObjects.h"

#include <gtest/gtest.h>
#include <thread>
#include <vector>

using namespace velmora::platform;
using velmora::test::CLSID_TestStream;
using velmora::test::CountedStream;
using velmora::test::s_destroyed;

namespace {

DEFINE_GUID(CLSID_Unregistered, 0x6A1D0C42, 0x93B1, 0x4F0E, 0x8C, 0x55, 0x1B, 0x2E, 0x7A, 0x90, 0x33, 0xFF);

// Sets a non-null result and still fails, so a caller that sees null proves that CoCreateInstance
// cleared the pointer itself.
HRESULT failingCreator(REFIID, void** object)
{
    *object = reinterpret_cast<void*>(0x1); // a creator that leaves junk behind must not leak it to the caller
    return E_OUTOFMEMORY;
}

class ClassTable : public testing::Test {
protected:
    void SetUp() override
    {
        // Initialisation comes first because creation is refused on a thread without it; TearDown
        // undoes the two steps in reverse order.
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        ASSERT_EQ(registerComClass(CLSID_TestStream, &createComObject<CountedStream>), S_OK);
    }
    void TearDown() override
    {
        // The result is ignored because a test may already have removed the class, in which case
        // this returns S_FALSE.
        unregisterComClass(CLSID_TestStream);
        CoUninitialize();
    }
};

} // namespace

TEST_F(ClassTable, CreatesARegisteredClassForTheAskedInterface)
{
    s_destroyed = 0;
    ComPtr<ISequentialStream> stream;
    ASSERT_EQ(
        CoCreateInstance(CLSID_TestStream, nullptr, CLSCTX_INPROC_SERVER, IID_ISequentialStream, stream.voidAddress()),
        S_OK);
    ASSERT_TRUE(stream);
    // The creator's own reference is gone: the caller's is the only one.
    EXPECT_EQ(stream->AddRef(), 2u);
    // Takes back the probing AddRef, so that the reset below drops the last reference and destroys
    // the stream.
    stream->Release();
    stream.reset();
    EXPECT_EQ(s_destroyed, 1);
}

TEST_F(ClassTable, RefusalsLeaveTheOutPointerNull)
{
    struct Case {
        const char* name;
        CLSID classId;
        IUnknown* outer;
        DWORD context;
        IID iid;
        HRESULT expected;
    };
    // Lives on the stack and starts with a reference of its own, so the refused aggregation must
    // not release it. Its destructor raises the counter only when the test ends, after the check
    // for one destruction.
    CountedStream outer;
    const Case cases[] = {
        { "unknown class", CLSID_Unregistered, nullptr, CLSCTX_ALL, IID_IUnknown, REGDB_E_CLASSNOTREG },
        { "interface not offered", CLSID_TestStream, nullptr, CLSCTX_ALL, IID_IClassFactory, E_NOINTERFACE },
        { "aggregation", CLSID_TestStream, &outer, CLSCTX_INPROC_SERVER, IID_IUnknown, CLASS_E_NOAGGREGATION },
        { "out-of-process only", CLSID_TestStream, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown, REGDB_E_CLASSNOTREG },
    };
    s_destroyed = 0;
    for (const Case& test : cases) {
        // Starts non-null, so that null afterwards can only have been written by the call.
        void* object = &object;
        EXPECT_EQ(CoCreateInstance(test.classId, test.outer, test.context, test.iid, &object), test.expected)
            << test.name;
        EXPECT_EQ(object, nullptr) << test.name;
    }
    // Only the object made for the interface it did not offer was made, and it is gone again.
    EXPECT_EQ(s_destroyed, 1);
    EXPECT_EQ(CoCreateInstance(CLSID_TestStream, nullptr, CLSCTX_ALL, IID_IUnknown, nullptr), E_POINTER);
}

TEST_F(ClassTable, AFailingCreatorsResultIsPassedOn)
{
    // S_FALSE tells that the id was already registered; the new creator replaces the fixture's
    // one, as the error below shows.
    ASSERT_EQ(registerComClass(CLSID_TestStream, &failingCreator), S_FALSE);
    void* object = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_TestStream, nullptr, CLSCTX_ALL, IID_IUnknown, &object), E_OUTOFMEMORY);
    EXPECT_EQ(object, nullptr);
}

TEST_F(ClassTable, UnregisteredClassIsNoLongerMade)
{
    EXPECT_EQ(unregisterComClass(CLSID_TestStream), S_OK);
    // Removing an absent class is not an error but answers S_FALSE.
    EXPECT_EQ(unregisterComClass(CLSID_TestStream), S_FALSE);
    void* object = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_TestStream, nullptr, CLSCTX_ALL, IID_IUnknown, &object), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(registerComClass(CLSID_TestStream, nullptr), E_INVALIDARG);
}

TEST_F(ClassTable, ThreadWithoutComIsRefused)
{
    HRESULT result = S_OK;
    void* object = &object;
    // This new thread never calls CoInitializeEx, and the fixture's initialisation on the test
    // thread does not count for it.
    std::thread([&] {
        result = CoCreateInstance(CLSID_TestStream, nullptr, CLSCTX_ALL, IID_IUnknown, &object);
    }).join();
    EXPECT_EQ(result, CO_E_NOTINITIALIZED);
    EXPECT_EQ(object, nullptr);

    // Drops the fixture's only initialisation. It has to be restored below, since TearDown will
    // uninitialise once more.
    CoUninitialize();
    EXPECT_EQ(CoCreateInstance(CLSID_TestStream, nullptr, CLSCTX_ALL, IID_IUnknown, &object), CO_E_NOTINITIALIZED);
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
}

TEST_F(ClassTable, ClassObjectMakesInstances)
{
    s_destroyed = 0;
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(
        CoGetClassObject(CLSID_TestStream, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, factory.voidAddress()),
        S_OK);
    ComPtr<IStream> stream;
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IStream, stream.voidAddress()), S_OK);
    EXPECT_TRUE(stream);
    // Any non-null outer object asks for aggregation, which the class object refuses just as
    // CoCreateInstance does.
    CountedStream outer;
    void* aggregated = &aggregated;
    EXPECT_EQ(factory->CreateInstance(&outer, IID_IStream, &aggregated), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(aggregated, nullptr);
    EXPECT_EQ(factory->LockServer(TRUE), S_OK);

    void* missing = &missing;
    EXPECT_EQ(
        CoGetClassObject(CLSID_Unregistered, CLSCTX_ALL, nullptr, IID_IClassFactory, &missing), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(missing, nullptr);
}

// Eight threads each add, use and remove an entry 500 times while also creating from the shared
// entry. No other thread touches a worker's own id, so both creations must succeed in every round,
// however the table changes around them.
TEST_F(ClassTable, RegistrationAndCreationRaceSafely)
{
    constexpr int threads = 8;
    constexpr int rounds = 500;
    // Workers only count failures here; the total is checked once all have been joined.
    std::atomic<int> unexpected { 0 };
    std::vector<std::thread> workers;
    for (int thread = 0; thread < threads; ++thread) {
        workers.emplace_back([&, thread] {
            CoInitializeEx(nullptr, COINIT_MULTITHREADED);
            CLSID own = CLSID_Unregistered;
            // Data1 becomes 0 to 7, which keeps the ids distinct from each other and from
            // CLSID_TestStream.
            own.Data1 = static_cast<DWORD>(thread);
            for (int round = 0; round < rounds; ++round) {
                registerComClass(own, &createComObject<CountedStream>);
                ComPtr<IStream> stream;
                if (CoCreateInstance(own, nullptr, CLSCTX_ALL, IID_IStream, stream.voidAddress()) != S_OK) ++unexpected;
                if (CoCreateInstance(CLSID_TestStream, nullptr, CLSCTX_ALL, IID_IStream, stream.voidAddress()) != S_OK)
                    ++unexpected;
                unregisterComClass(own);
            }
            CoUninitialize();
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_EQ(unexpected, 0);
}

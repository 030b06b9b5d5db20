/*
 * Drives CoInitializeEx and CoUninitialize through short scripts and checks each returned code
 * against the expected one. A script is a list of steps played in order on a new thread, because
 * the apartment mode and its count belong to the thread. The last test also uses the test runner's
 * own thread, which must be uninitialised when it starts.
 */
#include "platform/com.h"

#include <gtest/gtest.h>
#include <thread>

namespace {

struct Step {
    enum Kind { Initialize, Uninitialize } kind;
    DWORD mode;
    HRESULT expected;
};

// Runs the steps on a thread of its own, so each sequence starts from an uninitialised thread.
void runOnFreshThread(const char* name, std::initializer_list<Step> steps)
{
    // Joining before the return keeps the steps and name, captured by reference, alive while the
    // thread reads them.
    std::thread([&] {
        int index = 0;
        for (const Step& step : steps) {
            if (step.kind == Step::Uninitialize) {
                CoUninitialize();
            } else {
                EXPECT_EQ(CoInitializeEx(nullptr, step.mode), step.expected) << name << ", step " << index;
            }
            ++index;
        }
    }).join();
}

constexpr DWORD MTA = COINIT_MULTITHREADED;
constexpr DWORD STA = COINIT_APARTMENTTHREADED;

} // namespace

TEST(Apartment, CountsInitialisationsAndKeepsTheMode)
{
    // The count goes 1, 2, 1; STA is refused while it is 1, and accepted once the second
    // uninitialise brings it to 0.
    runOnFreshThread("nested",
        { { Step::Initialize, MTA, S_OK }, { Step::Initialize, MTA, S_FALSE }, { Step::Uninitialize, 0, 0 },
            { Step::Initialize, STA, RPC_E_CHANGED_MODE }, { Step::Uninitialize, 0, 0 },
            { Step::Initialize, STA, S_OK } });
    runOnFreshThread("refused call is not counted",
        { { Step::Initialize, STA, S_OK }, { Step::Initialize, MTA, RPC_E_CHANGED_MODE }, { Step::Uninitialize, 0, 0 },
            { Step::Initialize, MTA, S_OK } });
    // The count must stop at zero: if it went to -2, the next initialise would not be the first
    // and could not give S_OK.
    runOnFreshThread("extra uninitialise is harmless",
        { { Step::Uninitialize, 0, 0 }, { Step::Uninitialize, 0, 0 }, { Step::Initialize, MTA, S_OK },
            { Step::Initialize, MTA | COINIT_DISABLE_OLE1DDE, S_FALSE } });
    runOnFreshThread("bad flags", { { Step::Initialize, 0x100, E_INVALIDARG }, { Step::Initialize, STA, S_OK } });
}

TEST(Apartment, ThreadsHaveTheirOwnMode)
{
    ASSERT_EQ(CoInitializeEx(nullptr, STA), S_OK);
    runOnFreshThread("other thread", { { Step::Initialize, MTA, S_OK } });
    EXPECT_EQ(CoInitializeEx(nullptr, STA), S_FALSE);
    int reserved = 0;
    EXPECT_EQ(CoInitializeEx(&reserved, STA), E_INVALIDARG);
    // Two calls succeeded, S_OK and S_FALSE, so two are undone; the E_INVALIDARG call was not
    // counted.
    CoUninitialize();
    CoUninitialize();
}

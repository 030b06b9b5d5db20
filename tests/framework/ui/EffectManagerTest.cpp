// The effect manager on the test clock: timing of the steps, the event order, the kinds of effect, the catch-up
// rule, the tick counter's wrap, and effects built on another thread.
#include "TestClock.h"
#include "framework/ui/TrigonometryTable.h"
#include "framework/ui/ZanUIEffectCallback.h"
#include "framework/ui/ZanUIEffectManager.h"
#include "framework/ui/ZanUIInterpolationEffect.h"
#include "framework/ui/ZanUISineEffect.h"
#include "framework/ui/ZanUITimerEffect.h"

#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

using velmora::test::TestClock;

// One in 16.16 fixed point, 65536. The expected values are fractions of it with the remainder
// dropped: 0.48 gives 31457.
constexpr LONG kOne = 0x10000;

struct Event {
    int event;
    LONG value;
    DWORD time;
    bool operator==(const Event&) const = default;
};

// Owns nothing; records what its effects report, and counts the callbacks deleted with their effects.
class Owner {
public:
    // The manager is read at each event: a test may make a new one.
    explicit Owner(ZanUIEffectManager* const& manager)
        : m_manager(manager)
    {
    }

    // The effect that takes the callback deletes it. The callback points back here, so an Owner
    // must outlive the effects it gave callbacks to, and must not move meanwhile.
    IZanUIEffectCallback* callback() { return new CountedCallback(this); }
    void onEffectEvent(int event, ZanUIEffect* effect)
    {
        // The time is the manager's step time, not the clock's: one late frame can move the two
        // apart. The event is recorded before the hook runs, so a hook that stops the effect still
        // leaves its own event in the list.
        events.push_back({ event, effect->getValue(0), m_manager->getTime() });
        if (onEvent) onEvent(event, effect);
    }
    // The kinds alone, in order of arrival. The tests write them as numbers: 1 is started, 0 a
    // changed value, 2 finished.
    std::vector<int> kinds() const
    {
        std::vector<int> result;
        for (const Event& entry : events)
            result.push_back(entry.event);
        return result;
    }

    std::vector<Event> events;
    std::function<void(int, ZanUIEffect*)> onEvent;
    int callbacksDeleted = 0;

private:
    class CountedCallback final : public ZanUIEffectCallback<Owner> {
    public:
        explicit CountedCallback(Owner* owner)
            : ZanUIEffectCallback<Owner>(owner, &Owner::onEffectEvent)
            , m_owner(owner)
        {
        }
        ~CountedCallback() override { ++m_owner->callbacksDeleted; }

    private:
        Owner* m_owner;
    };

    ZanUIEffectManager* const& m_manager;
};

class EffectManagerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(ZanUIEffectManager::create(&m_manager), S_OK); }
    // Runs before the fixture's members are destroyed, so callbacks deleted along with the manager
    // can still count into m_owner. A test that destroys the manager itself must leave a null or a
    // new one here.
    void TearDown() override
    {
        if (m_manager) m_manager->destroy();
    }

    // On the test's own thread the created effect joins the manager at once. Setting it up
    // afterwards is early enough, because nothing steps it before the next tick.
    ZanUIInterpolationEffect* interpolation(LONG from, LONG to, DWORD duration, DWORD delay = 0, int curve = 0,
        int mode = ZanUIInterpolationEffect::kModeLinear)
    {
        ZanUIInterpolationEffect* effect = nullptr;
        EXPECT_EQ(m_manager->createInterpolationEffect(m_owner.callback(), &effect), S_OK);
        effect->setupSingle(from, to, duration, delay, mode, curve);
        return effect;
    }
    // Frames of 20 ms up to the start time plus the given offset.
    void tickAt(DWORD offset)
    {
        // The signed difference keeps the loop right when the target lies past the counter's wrap,
        // and skips it when the target is already behind. From 0 to 60 it ticks at 20 and 40, and
        // jumpTo makes the last frame at 60.
        while (static_cast<LONG>(m_start + offset - m_clock.now()) > 20) {
            m_clock.advance(20);
            m_manager->tick();
        }
        jumpTo(offset);
    }
    // One frame after any gap.
    void jumpTo(DWORD offset)
    {
        m_clock.set(m_start + offset);
        m_manager->tick();
    }
    // Matches the step time exactly, so the offset must fall on a step: 120 is found, 130 is not.
    // A miss fails the test but lets it run on with 0.
    LONG valueAt(DWORD offset) const
    {
        for (const Event& entry : m_owner.events)
            if (entry.event == IZanUIEffectCallback::kValueChanged && entry.time == m_start + offset)
                return entry.value;
        ADD_FAILURE() << "no value at " << offset;
        return 0;
    }

    // The order of these members matters: m_start reads the clock when it is initialised, and
    // m_owner binds to the pointer m_manager itself, which SetUp fills in later.
    TestClock m_clock;
    DWORD m_start = m_clock.now();
    ZanUIEffectManager* m_manager = nullptr;
    Owner m_owner { m_manager };
};

TEST_F(EffectManagerTest, InterpolationValuesAlongTheCurves)
{
    struct Case {
        int curve;
        int mode;
        DWORD duration;
        DWORD at;
        LONG expected;
        LONG tolerance;
    };
    // At the midpoint the results match t squared and t to the fourth for curves 1 and 2, and one
    // less the 2nd, 3rd and 4th power of 1 - t for curves 3 to 5. So curve 5 gives 65536 * 15 / 16
    // = 61440. The row at 260 checks that the value stays at the end once 250 is passed.
    const Case cases[] = {
        { 0, 0, 250, 120, 31457, 0 }, // 0.48
        { 0, 0, 250, 260, kOne, 0 },
        { 1, 0, 200, 100, kOne / 4, 0 },
        { 2, 0, 200, 100, kOne / 16, 0 },
        { 3, 0, 200, 100, kOne * 3 / 4, 0 },
        { 4, 0, 200, 100, kOne * 7 / 8, 0 },
        { 5, 0, 200, 100, 61440, 0 }, // 0.9375
        { 0, 1, 200, 100, kOne / 2, 400 }, // half a cosine: the midpoint, within the table's step
        { 0, 1, 200, 0, 0, 0 },
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(::testing::Message() << "curve " << entry.curve << " mode " << entry.mode << " at " << entry.at);
        m_owner.events.clear();
        // Between frames the manager's time is already that of the next step. Counting from it
        // puts the new effect's start, and the offsets valueAt looks for, on the same 20 ms grid.
        m_start = m_manager->getTime();
        interpolation(0, kOne, entry.duration, 0, entry.curve, entry.mode);
        tickAt(entry.at);
        EXPECT_NEAR(valueAt(entry.at), entry.expected, entry.tolerance);
        // Runs the effect past its end, so that it sends nothing into the next case's events.
        tickAt(entry.duration + 20);
    }
}

TEST_F(EffectManagerTest, StartedComesFirstAndFinishedFollowsTheLastValueInTheSameStep)
{
    ZanUIInterpolationEffect* effect = interpolation(0, kOne, 250);
    tickAt(240);
    EXPECT_EQ(m_owner.events.front(), (Event { IZanUIEffectCallback::kStarted, 0, m_start }));
    EXPECT_EQ(m_owner.events.size(), 14u); // started and 13 values, at 0 to 240
    EXPECT_FALSE(effect->isFinished());

    // Steps are 20 ms apart, so an end at 250 is noticed at 260. The value is held at kOne there
    // and does not run on to 260/250.
    tickAt(260);
    ASSERT_EQ(m_owner.events.size(), 16u);
    EXPECT_EQ(m_owner.events[14], (Event { IZanUIEffectCallback::kValueChanged, kOne, m_start + 260 }));
    EXPECT_EQ(m_owner.events[15], (Event { IZanUIEffectCallback::kFinished, kOne, m_start + 260 }));
    EXPECT_EQ(m_owner.callbacksDeleted, 0);

    // Not kept: deleted with its callback at the next pass.
    tickAt(280);
    EXPECT_EQ(m_owner.callbacksDeleted, 1);
    EXPECT_EQ(m_owner.events.size(), 16u);
}

TEST_F(EffectManagerTest, DurationZeroEndsAtTheFirstStep)
{
    interpolation(5, 9 * kOne, 0);
    tickAt(0);
    EXPECT_EQ(m_owner.kinds(), (std::vector<int> { 1, 0, 2 }));
    // The only value reported is the target; the start value 5 never appears.
    EXPECT_EQ(m_owner.events[1].value, 9 * kOne);
}

TEST_F(EffectManagerTest, ADelayKeepsTheEffectSilent)
{
    interpolation(0, kOne, 100, 1000);
    tickAt(980);
    EXPECT_TRUE(m_owner.events.empty());
    tickAt(1000);
    // The delay is not part of the running time: at 1000 the effect has run for 0 ms, so started
    // arrives only now, with the start value.
    EXPECT_EQ(m_owner.kinds(), (std::vector<int> { 1, 0 }));
    EXPECT_EQ(m_owner.events.back().value, 0);
}

TEST_F(EffectManagerTest, MultiChannelInterpolationMovesEveryChannel)
{
    ZanUIInterpolationEffect* effect = nullptr;
    ASSERT_EQ(m_manager->createInterpolationEffect(nullptr, &effect), S_OK);
    const LONG from[] = { 0, kOne, -kOne };
    const LONG to[] = { kOne, 0, kOne };
    effect->setup(3, from, to, 100, 0, 0, 0);
    effect->setKeep(true);
    tickAt(40);
    // 40 of 100 ms is 0.4, which is 26214 in 16.16. Channel 2 covers two units and so moves twice
    // as far. The previous value belongs to the step at 20, where 0.2 gives 13107.
    EXPECT_EQ(effect->getValue(0), 26214);
    EXPECT_EQ(effect->getValue(1), kOne - 26214);
    EXPECT_EQ(effect->getValue(2), -kOne + 2 * 26214);
    EXPECT_EQ(effect->getPreviousValue(0), 13107);
    tickAt(100);
    EXPECT_EQ(effect->getValue(2), kOne);
}

TEST_F(EffectManagerTest, TimerGivesOneEventPerStepAndPeriodZeroEndsAtOnce)
{
    ZanUITimerEffect* timer = nullptr;
    ASSERT_EQ(m_manager->startTimerEffect(m_owner.callback(), &timer), S_OK);
    timer->setPeriod(10, 0);
    tickAt(100); // steps at 0, 20, ... 100; the first period ends at 10
    // Ten periods have ended by 100, but only five steps follow the one at 0, so there are five
    // events; the periods in between are not made up for.
    EXPECT_EQ(m_owner.kinds(), (std::vector<int> { 1, 0, 0, 0, 0, 0 }));
    timer->stop();

    Owner second(m_manager);
    ZanUITimerEffect* ended = nullptr;
    ASSERT_EQ(m_manager->startTimerEffect(second.callback(), &ended), S_OK);
    ended->setPeriod(0, 0);
    tickAt(120);
    EXPECT_EQ(second.kinds(), (std::vector<int> { 1, 2 }));
    // This pass must come before the test ends: it deletes the ended timer and its callback while
    // the local owner still exists.
    tickAt(140);
    EXPECT_EQ(second.callbacksDeleted, 1);
}

TEST_F(EffectManagerTest, TimerFiresOncePerPeriodAfterItsDelay)
{
    ZanUITimerEffect* timer = nullptr;
    ASSERT_EQ(m_manager->startTimerEffect(m_owner.callback(), &timer), S_OK);
    timer->setPeriod(100, 50);
    tickAt(500);
    std::vector<DWORD> fired;
    for (const Event& entry : m_owner.events)
        if (entry.event == IZanUIEffectCallback::kValueChanged) fired.push_back(entry.time - m_start);
    // The periods end at 150, 250, 350 and 450, and each is seen at the next step. The one ending
    // at 550 lies beyond the last frame.
    EXPECT_EQ(fired, (std::vector<DWORD> { 160, 260, 360, 460 }));
}

TEST_F(EffectManagerTest, AStallIsDroppedNotReplayed)
{
    interpolation(0, 1024 * kOne, 1024); // one unit a millisecond
    tickAt(100);
    size_t before = m_owner.events.size();
    LONG last = m_owner.events.back().value;

    // A single frame 2000 ms late. Replaying it would give 100 events, and following the real time
    // would carry the effect past its end at 1024.
    jumpTo(2100);
    ASSERT_EQ(m_owner.events.size(), before + 1);
    // One step, 20 ms further on the effect's own clock.
    EXPECT_EQ(m_owner.events.back().value, last + 20 * kOne);
    tickAt(2140);
    // Two ordinary frames, at 2120 and 2140, give one event each, so no backlog is left over from
    // the stall.
    EXPECT_EQ(m_owner.events.size(), before + 3);
}

TEST_F(EffectManagerTest, StoppedEffectSendsNoFinishedAndIsDeletedAtTheNextPass)
{
    ZanUIInterpolationEffect* effect = interpolation(0, kOne, 250);
    tickAt(40);
    effect->stop();
    // From this pass on the effect pointer is dangling; the rest of the test looks only at the
    // recorded events.
    tickAt(60);
    EXPECT_EQ(m_owner.callbacksDeleted, 1);
    tickAt(400);
    for (const Event& entry : m_owner.events)
        EXPECT_NE(entry.event, IZanUIEffectCallback::kFinished);
}

TEST_F(EffectManagerTest, StoppingFromItsOwnEventEndsTheEvents)
{
    interpolation(0, kOne, 0);
    // With duration 0, started, the value and finished all belong to one step. Stopping inside the
    // first must therefore hold back the other two within that same step.
    m_owner.onEvent = [](int event, ZanUIEffect* effect) {
        if (event == IZanUIEffectCallback::kStarted) effect->stop();
    };
    tickAt(0);
    EXPECT_EQ(m_owner.kinds(), (std::vector<int> { 1 }));
}

TEST_F(EffectManagerTest, KeptEffectCanRunAgain)
{
    ZanUIInterpolationEffect* effect = interpolation(0, kOne, 40);
    effect->setKeep(true);
    tickAt(60);
    EXPECT_TRUE(effect->isFinished());
    tickAt(200);
    EXPECT_EQ(m_owner.callbacksDeleted, 0);

    m_owner.events.clear();
    // After the tick at 200 the manager's time is 220. The second run of 40 ms therefore has steps
    // at 220, 240 and 260: three values, the last followed by finished.
    effect->restart(m_manager->getTime());
    effect->setupSingle(kOne, 0, 40, 0, 0, 0);
    tickAt(260);
    EXPECT_EQ(m_owner.kinds(), (std::vector<int> { 1, 0, 0, 0, 2 }));
    EXPECT_EQ(effect->value(), 0);
}

TEST_F(EffectManagerTest, PausedEffectJumpsAheadWhenResumed)
{
    ZanUIInterpolationEffect* effect = interpolation(0, 128 * kOne, 128);
    tickAt(20);
    effect->pause();
    size_t paused = m_owner.events.size();
    tickAt(60);
    EXPECT_EQ(m_owner.events.size(), paused);
    effect->resume();
    tickAt(80);
    // The pause does not shift the effect's time. At 80 it has the value it would have had without
    // the pause, one unit for each millisecond since its start.
    EXPECT_EQ(effect->value(), 80 * kOne);
}

TEST_F(EffectManagerTest, SineSwingsWithItsPeriodAndPhase)
{
    // Built directly, the effect is unknown to the manager until add, but its time counts from the
    // value given here.
    ZanUISineEffect* effect = new ZanUISineEffect(nullptr, m_manager->getTime());
    effect->setupSingle(10 * kOne, 400, 0, 0);
    ASSERT_EQ(m_manager->add(effect, nullptr), S_OK);
    struct Sample {
        DWORD at;
        LONG expected;
    };
    for (Sample sample :
        { Sample { 0, 0 }, Sample { 100, 10 * kOne }, Sample { 200, 0 }, Sample { 300, -10 * kOne } }) {
        tickAt(sample.at);
        // A quarter period is 100 ms, so the samples fall on a zero, the crest, a zero and the
        // trough. The tolerance is a fiftieth of the amplitude.
        EXPECT_NEAR(effect->getValue(0), sample.expected, 10 * kOne / 50) << sample.at;
    }
    EXPECT_FALSE(effect->isFinished());
    effect->stop();

    ZanUISineEffect* shifted = new ZanUISineEffect(nullptr, m_manager->getTime());
    // A quarter turn of phase starts the swing at its crest. The effect starts at 320, the step
    // after 300, so at 720 it is at the crest again.
    shifted->setupSingle(kOne, 400, TrigonometryTable::kPi / 2, 0);
    m_manager->add(shifted, nullptr);
    tickAt(720); // a whole period after its start
    EXPECT_NEAR(shifted->getValue(0), kOne, kOne / 50);
}

TEST_F(EffectManagerTest, RunsOnAcrossTheTickCounterWrap)
{
    m_manager->destroy();
    // 256 ms before the counter wraps. The clock is set before the new manager is created, so that
    // its time starts there as well.
    m_clock.set(0xFFFFFF00u);
    ASSERT_EQ(ZanUIEffectManager::create(&m_manager), S_OK);
    m_start = m_clock.now();
    interpolation(0, kOne, 400, 100);
    tickAt(200); // before the wrap
    // The delay ends at 100, so the steps from 100 to 200 give six values.
    EXPECT_EQ(m_owner.kinds(), (std::vector<int> { 1, 0, 0, 0, 0, 0, 0 }));
    tickAt(300); // the counter passed 0
    // Offset 300 is counter value 44. The effect has run 200 of its 400 ms, which only comes out
    // right with differences taken modulo 2^32.
    EXPECT_EQ(m_owner.events.back().value, kOne / 2);
    tickAt(500);
    EXPECT_EQ(m_owner.kinds().back(), IZanUIEffectCallback::kFinished);
    EXPECT_EQ(m_owner.events.back().value, kOne);
}

TEST_F(EffectManagerTest, EffectBuiltOnAnotherThreadJoinsOnlyThroughAdd)
{
    ZanUIInterpolationEffect* effect = nullptr;
    // Joined at once, so the threads never overlap: what counts is which thread created the
    // effect. An ASSERT in the lambda leaves only the lambda.
    std::thread([&] { ASSERT_EQ(m_manager->createInterpolationEffect(m_owner.callback(), &effect), S_OK); }).join();
    tickAt(100);
    EXPECT_TRUE(m_owner.events.empty());

    std::thread([&] {
        // Set up before add, because once the effect is in the manager the ticking thread may step
        // it.
        effect->setupSingle(0, kOne, 40, 0, 0, 0);
        ZanUIEffect* handle = nullptr;
        ASSERT_EQ(m_manager->add(effect, &handle), S_OK);
        EXPECT_EQ(handle, effect);
        // Adding again changes nothing.
        ASSERT_EQ(m_manager->add(effect, nullptr), S_OK);
    }).join();
    // Its time ran from its creation: by now it is over.
    tickAt(200);
    EXPECT_EQ(m_owner.kinds(), (std::vector<int> { 1, 0, 2 }));
    EXPECT_EQ(m_owner.events.back().value, kOne);
}

TEST_F(EffectManagerTest, EffectsAddedWhileTicking)
{
    constexpr int kEffects = 200;
    // Built at full size and never resized, so the owner addresses held by the callbacks stay
    // valid. The copies all refer to the fixture's manager pointer.
    std::vector<Owner> owners(kEffects, Owner(m_manager));
    std::atomic<bool> done { false };
    std::thread adder([&] {
        for (Owner& owner : owners) {
            auto* effect = new ZanUIInterpolationEffect(owner.callback(), m_manager->getTime());
            effect->setupSingle(0, kOne, 60, 0, 0, 0);
            m_manager->add(effect, nullptr);
        }
        done = true;
    });
    // The effects finish as they go, so the walk also unlinks behind effects that are being added.
    DWORD offset = 0;
    while (!done)
        tickAt(offset += 20);
    adder.join();
    // The last effects added run for 60 ms and end within these 200. The pass after that deletes
    // whatever finished in the final step, while the owners still exist.
    tickAt(offset + 200);
    tickAt(offset + 220);
    for (Owner& owner : owners) {
        // An effect may first be stepped when its time is already over, and then sends just
        // started, one value and finished. How many more values there are depends on the threads.
        ASSERT_GE(owner.events.size(), 3u);
        EXPECT_EQ(owner.events.front().event, IZanUIEffectCallback::kStarted);
        EXPECT_EQ(owner.events.back().event, IZanUIEffectCallback::kFinished);
        EXPECT_EQ(owner.callbacksDeleted, 1);
    }
}

TEST_F(EffectManagerTest, BadArguments)
{
    EXPECT_EQ(ZanUIEffectManager::create(nullptr), E_POINTER);
    // A null effect is answered like a failed allocation, not like a bad pointer.
    EXPECT_EQ(m_manager->add(nullptr, nullptr), E_OUTOFMEMORY);
    IZanUIEffectCallback* callback = m_owner.callback();
    EXPECT_EQ(m_manager->createInterpolationEffect(callback, nullptr), E_POINTER);
    delete callback; // a failed creation leaves the callback with its caller
}

TEST_F(EffectManagerTest, DestroyDeletesEveryEffectWithItsCallback)
{
    interpolation(0, kOne, 100);
    interpolation(0, kOne, 100)->setKeep(true);
    m_manager->destroy();
    // Keeps TearDown from destroying the manager a second time.
    m_manager = nullptr;
    EXPECT_EQ(m_owner.callbacksDeleted, 2);
}

} // namespace

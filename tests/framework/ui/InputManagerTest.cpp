// The input manager: the key map, its own key repeat on the test clock, the stylus state machine and the way
// events reach the listeners.
#include "TestClock.h"
#include "framework/ui/ZanUIInputManager.h"

#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <platform/window.h>
#include <string>
#include <thread>
#include <vector>

namespace {

using velmora::test::TestClock;
using Listener = IZanUIInputListener;

// Writes one line per event it hears into a shared log.
class RecordingListener final : public IZanUIInputListener {
public:
    // The log is held by reference, so it must outlive the listener. Listeners that share one log
    // interleave their lines in it, and that is how the tests read the order of calls.
    RecordingListener(std::string name, std::vector<std::string>& log)
        : m_name(std::move(name))
        , m_log(log)
    {
    }

    // The number passed in is the slot from the key map, not the virtual key: VK_ESCAPE is logged
    // as key 16. Any state other than kKeyPressed counts as up.
    void onKey(UINT key, UINT state, bool* handled) override
    {
        record("key " + std::to_string(key) + (state == kKeyPressed ? " down" : " up"), handled);
    }
    void onTouch(UINT type, const POINT* point, DWORD time, bool* handled) override
    {
        record(
            "touch " + std::to_string(type) + " " + std::to_string(point->x) + "," + std::to_string(point->y), handled);
        // The time is kept beside the log rather than in it, so the expected lines don't depend on
        // the clock.
        lastTouchTime = time;
    }
    void onChar(WCHAR character, bool* handled) override
    {
        // The cast keeps one byte, which is enough for the plain letters sent here.
        record("char " + std::string(1, static_cast<char>(character)), handled);
    }
    bool isInputEnabled() const override { return inputEnabled; }

    bool inputEnabled = true;
    bool handles = false;
    // Runs inside the manager's walk over its listeners, so a test can add or remove listeners in
    // the middle of an event.
    std::function<void()> whenCalled;
    DWORD lastTouchTime = 0;

private:
    // The line is written before the hook runs, so the log shows the call even if the hook changes
    // the registrations. The handled flag is only ever set to true; a listener that doesn't handle
    // the event leaves it as it came.
    void record(const std::string& what, bool* handled)
    {
        m_log.push_back(m_name + ": " + what);
        if (handles) *handled = true;
        if (whenCalled) whenCalled();
    }

    std::string m_name;
    std::vector<std::string>& m_log;
};

class InputManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(ZanUIInputManager::create(&m_input), S_OK);
        m_input->addListener(&m_listener,
            ZanUIInputManager::kMaskKeys | ZanUIInputManager::kMaskTouch | ZanUIInputManager::kMaskCharacters);
    }
    // Runs before the fixture's members are destroyed, so the manager is gone before the listener
    // it was given.
    void TearDown() override { m_input->destroy(); }

    // One frame a given time after the previous one.
    std::vector<std::string> frame(DWORD after = 33)
    {
        // The clock moves before the dispatch, so an event entered just before frame() is already
        // that much older when it is delivered. Clearing the log in between makes the result hold
        // this frame's lines alone.
        m_clock.advance(after);
        m_log.clear();
        m_input->dispatch();
        return m_log;
    }

    TestClock m_clock;
    std::vector<std::string> m_log;
    RecordingListener m_listener { "a", m_log };
    ZanUIInputManager* m_input = nullptr;
};

using Log = std::vector<std::string>;

TEST_F(InputManagerTest, KeyMap)
{
    // A slot of -1 means the key has no place in the map.
    struct Case {
        UINT virtualKey;
        int slot;
    };
    const Case cases[] = { { VK_RETURN, 0 }, { VK_RIGHT, 4 }, { VK_LWIN, 9 }, { VK_F10, 11 }, { VK_F17, 12 },
        { VK_F18, 13 }, { VK_F7, 15 }, { VK_ESCAPE, 16 }, { VK_DELETE, 17 }, { VK_SPACE, -1 }, { VK_F5, -1 } };
    for (const Case& entry : cases)
        EXPECT_EQ(ZanUIInputManager::slotOf(entry.virtualKey), entry.slot) << entry.virtualKey;

    // Space goes down and up inside the Escape press. An unmapped key leaves no line and doesn't
    // disturb its neighbours, and a press and release in the same frame are both delivered, in
    // order.
    m_input->onKeyDown(VK_ESCAPE, 0);
    m_input->onKeyDown(VK_SPACE, 0);
    m_input->onKeyUp(VK_SPACE);
    m_input->onKeyUp(VK_ESCAPE);
    EXPECT_EQ(frame(), (Log { "a: key 16 down", "a: key 16 up" }));
}

TEST_F(InputManagerTest, HeldKeyRepeatsFasterAndFaster)
{
    DWORD pressed = m_clock.now();
    m_input->onKeyDown(VK_DOWN, 0);
    std::vector<DWORD> presses;
    // Frames every 5 ms for a second, with the platform's own repeats in between.
    for (int index = 0; index < 200; ++index) {
        // Every 50 ms the key goes down again without a release, as a platform repeat would. These
        // must add no press of their own, since the pace comes from the manager's timer alone.
        if (index % 10 == 0) m_input->onKeyDown(VK_DOWN, 0);
        // The first frame takes 0 ms, so the press itself is logged at offset 0. The other 199
        // frames bring the clock to 995 ms; the repeat after 970 would be due at 1100, outside the
        // run.
        for (const std::string& line : frame(index == 0 ? 0 : 5))
            if (line == "a: key 2 down") presses.push_back(m_clock.now() - pressed);
    }
    // 400, then 150, 145, 140, ... after each other.
    EXPECT_EQ(presses, (std::vector<DWORD> { 0, 400, 550, 695, 835, 970 }));

    m_input->onKeyUp(VK_DOWN);
    EXPECT_EQ(frame(), (Log { "a: key 2 up" }));
    // A whole second passes, far more than the first delay, so a key still thought to be held
    // would show here.
    EXPECT_EQ(frame(1000), Log {});
}

TEST_F(InputManagerTest, RepeatEndsAtOncePerFrame)
{
    m_input->onKeyDown(VK_UP, 0);
    frame(0);
    // 400 + 150 + 145 + ... + 5 ms: after that every frame repeats.
    frame(400);
    // Each frame advances by exactly the gap that is due, so a repeat that came later than planned
    // would leave its frame empty. The interval is unsigned, but 150 is a multiple of 5, so it
    // lands on 0 and the loop ends without wrapping.
    for (DWORD interval = 150; interval > 0; interval -= 5)
        EXPECT_EQ(frame(interval).size(), 1u) << interval;
    // With the gap run down, a frame yields one press and not a burst, however little time has
    // passed.
    for (int index = 0; index < 3; ++index)
        EXPECT_EQ(frame(1), (Log { "a: key 1 down" }));
}

TEST_F(InputManagerTest, ReleasedKeyNeverSticks)
{
    // The main thread presses and releases while the UI thread dispatches with the clock far past the delay.
    std::atomic<bool> done { false };
    std::thread mainThread([&] {
        for (int index = 0; index < 2000; ++index) {
            m_input->onKeyDown(VK_RETURN, 0);
            m_input->onKeyUp(VK_RETURN);
        }
        done = true;
    });
    // 500 ms is more than the 400 ms before the first repeat, so a press whose release got lost
    // would repeat in a later frame.
    while (!done)
        frame(500);
    mainThread.join();
    // The first frame after the join delivers whatever the thread left behind; only the two after
    // it have to be empty.
    frame(500);
    EXPECT_EQ(frame(500), Log {});
    EXPECT_EQ(frame(500), Log {});
    // The key must also still work. If the manager took it for held, this press would be swallowed
    // like a platform repeat.
    m_input->onKeyDown(VK_RETURN, 0);
    EXPECT_EQ(frame(), (Log { "a: key 0 down" }));
}

TEST_F(InputManagerTest, StylusStateMachine)
{
    enum Kind { Down, Move, Up, DoubleTap, Frame };
    struct Step {
        Kind kind;
        // The zeros let a step such as Frame be written without a point.
        LONG x = 0;
        LONG y = 0;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        Log expected;
    };
    const Case cases[] = {
        { "within the threshold no drag", { { Down, 100, 100 }, { Move, 128, 128 }, { Move, 72, 72 }, { Frame } },
            { "a: touch 1 100,100" } },
        { "beyond it a drag, then every move",
            { { Down, 100, 100 }, { Move, 129, 100 }, { Move, 101, 100 }, { Up, 101, 100 }, { Frame } },
            { "a: touch 1 100,100", "a: touch 3 129,100", "a: touch 3 101,100", "a: touch 2 101,100" } },
        { "a tap in one frame", { { Down, 5, 6 }, { Up, 5, 6 }, { Frame } }, { "a: touch 1 5,6", "a: touch 4 5,6" } },
        { "a tap over two frames", { { Down, 5, 6 }, { Frame }, { Up, 7, 6 }, { Frame } },
            { "a: touch 1 5,6", "a: touch 4 7,6" } },
        { "a press before the tap was delivered is dropped",
            { { Down, 5, 6 }, { Up, 5, 6 }, { Down, 9, 9 }, { Frame } }, { "a: touch 1 5,6", "a: touch 4 5,6" } },
        { "the press after that frame counts", { { Down, 5, 6 }, { Up, 5, 6 }, { Frame }, { Down, 9, 9 }, { Frame } },
            { "a: touch 1 5,6", "a: touch 4 5,6", "a: touch 1 9,9" } },
        { "a press while dragging ends the drag first",
            { { Down, 0, 0 }, { Move, 50, 0 }, { Down, 200, 200 }, { Frame } },
            { "a: touch 1 0,0", "a: touch 3 50,0", "a: touch 2 50,0", "a: touch 1 200,200" } },
        { "a double tap",
            { { Down, 5, 6 }, { Up, 5, 6 }, { DoubleTap, 5, 6 }, { Up, 5, 6 }, { DoubleTap, 5, 6 }, { Frame } },
            { "a: touch 1 5,6", "a: touch 4 5,6", "a: touch 5 5,6" } },
        { "up and small moves while idle do nothing", { { Up, 5, 6 }, { Move, 10, 10 }, { Frame } }, {} },
        { "negative coordinates", { { Down, -40, -3 }, { Up, -40, -3 }, { Frame } },
            { "a: touch 1 -40,-3", "a: touch 4 -40,-3" } },
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        // A case may end with the stylus still down, as the first one does, so each starts with a
        // fresh manager. The listener then has to be registered again.
        m_input->destroy();
        ASSERT_EQ(ZanUIInputManager::create(&m_input), S_OK);
        m_input->addListener(&m_listener, ZanUIInputManager::kMaskTouch);
        // frame() empties the log each time, so the lines of a case with several frames are
        // collected here.
        Log heard;
        for (const Step& step : entry.steps) {
            POINT point { step.x, step.y };
            switch (step.kind) {
            case Down:
                m_input->onPointerDown(point);
                break;
            case Move:
                m_input->onPointerMove(point);
                break;
            case Up:
                m_input->onPointerUp(point);
                break;
            case DoubleTap:
                m_input->onDoubleTap(point);
                break;
            case Frame:
                for (const std::string& line : frame())
                    heard.push_back(line);
                break;
            }
        }
        EXPECT_EQ(heard, entry.expected);
    }
}

TEST_F(InputManagerTest, TouchCarriesTheTimeItArrived)
{
    // Taken before the clock moves on by 100 ms, so the test tells the time of arrival from the
    // time of dispatch.
    DWORD arrived = m_clock.now();
    m_input->onPointerDown({ 1, 1 });
    frame(100);
    EXPECT_EQ(m_listener.lastTouchTime, arrived);
}

TEST_F(InputManagerTest, NewestListenerFirstAndHandledStops)
{
    RecordingListener newer("b", m_log);
    m_input->addListener(&newer, ZanUIInputManager::kMaskTouch);
    m_input->onPointerDown({ 1, 2 });
    EXPECT_EQ(frame(), (Log { "b: touch 1 1,2", "a: touch 1 1,2" }));

    // Up to here the newer listener let the event through and both heard it. Now it sets the flag
    // and the walk ends before the older one.
    newer.handles = true;
    m_input->onPointerUp({ 1, 2 });
    EXPECT_EQ(frame(), (Log { "b: touch 4 1,2" }));

    // Keys are not newer's kind: they go to the older one.
    m_input->onKeyDown(VK_LEFT, 0);
    EXPECT_EQ(frame(), (Log { "a: key 3 down" }));
}

TEST_F(InputManagerTest, RegisteringAgainReplacesTheMaskAndMakesItNewest)
{
    RecordingListener other("b", m_log);
    m_input->addListener(&other, ZanUIInputManager::kMaskKeys);
    m_input->addListener(&m_listener, ZanUIInputManager::kMaskKeys);
    m_input->onKeyDown(VK_F1, 0);
    // The second registration left out characters, so this one reaches nobody. Had the masks been
    // added together, a line for x would follow the keys.
    m_input->onChar('x');
    EXPECT_EQ(frame(), (Log { "a: key 5 down", "b: key 5 down" }));

    // A null listener and an empty mask are both ignored. The second call doesn't clear the
    // earlier mask either: b still hears the key go up.
    m_input->addListener(nullptr, ZanUIInputManager::kMaskKeys);
    m_input->addListener(&other, 0);
    m_input->removeListener(&m_listener);
    m_input->onKeyUp(VK_F1);
    EXPECT_EQ(frame(), (Log { "b: key 5 up" }));
}

TEST_F(InputManagerTest, ListenerWithoutInputStillGetsCharacters)
{
    // The mask still covers all three kinds, so it is isInputEnabled() that holds back the key and
    // the touch.
    m_listener.inputEnabled = false;
    m_input->onKeyDown(VK_RETURN, 0);
    m_input->onPointerDown({ 3, 3 });
    m_input->onChar('q');
    EXPECT_EQ(frame(), (Log { "a: char q" }));
}

TEST_F(InputManagerTest, ListenersChangedDuringTheWalkHearEachEventOnce)
{
    RecordingListener middle("b", m_log);
    RecordingListener newest("c", m_log);
    m_input->addListener(&middle, ZanUIInputManager::kMaskTouch);
    m_input->addListener(&newest, ZanUIInputManager::kMaskTouch);

    // The newest moves the oldest to the top and removes the middle one.
    newest.whenCalled = [&] {
        // The oldest is still waiting for its turn when it moves to the top, behind the point the
        // walk has reached. It must be called all the same, and only once, while the removed one
        // must not be called at all.
        m_input->addListener(&m_listener, ZanUIInputManager::kMaskTouch);
        m_input->removeListener(&middle);
    };
    m_input->onPointerDown({ 1, 1 });
    EXPECT_EQ(frame(), (Log { "c: touch 1 1,1", "a: touch 1 1,1" }));

    // Now oldest first again: c, then a on top. A listener that re-registers itself is not called again.
    newest.whenCalled = nullptr;
    m_listener.whenCalled = [&] { m_input->addListener(&m_listener, ZanUIInputManager::kMaskTouch); };
    m_input->onPointerUp({ 1, 1 });
    EXPECT_EQ(frame(), (Log { "a: touch 4 1,1", "c: touch 4 1,1" }));

    // Re-registered for keys only in the middle of a touch walk: not called for the touch.
    m_listener.whenCalled = nullptr;
    newest.whenCalled = [&] { m_input->addListener(&m_listener, ZanUIInputManager::kMaskKeys); };
    m_input->onPointerDown({ 2, 2 });
    EXPECT_EQ(frame(), (Log { "a: touch 1 2,2", "c: touch 1 2,2" }));
    // The previous walk left a registered for keys alone, after it had already heard the press, so
    // the release reaches only c.
    m_input->onPointerUp({ 2, 2 });
    EXPECT_EQ(frame(), (Log { "c: touch 4 2,2" }));
}

TEST_F(InputManagerTest, CreateWithoutOutPointer)
{
    EXPECT_EQ(ZanUIInputManager::create(nullptr), E_POINTER);
}

} // namespace

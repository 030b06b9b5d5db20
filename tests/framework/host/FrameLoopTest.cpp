// The frame loop's timing and draw decisions, on the platform's test clock.
#include "framework/host/FrameLoop.h"

#include "support/TempDevice.h"

#include <gtest/gtest.h>
#include <platform/window.h>
#include <vector>

namespace {

// A frame whose work takes a set time on the test clock and that records what it drew.
class TimedFrame : public FrameLoop::Frame {
public:
    void tick() override
    {
        m_starts.push_back(GetTickCount());
        advance(workTime);
    }
    void flushPending() override { ++flushes; }
    bool takeRedrawNeeded() override { return std::exchange(redrawNeeded, false); }
    void renderFrame() override
    {
        drawn.push_back(m_starts.size() - 1);
        if (onDraw) onDraw();
    }

    static void advance(DWORD milliseconds)
    {
        s_now += milliseconds;
        velmora::platform::setTickCountForTest(true, s_now);
    }

    DWORD workTime = 0;
    bool redrawNeeded = false;
    int flushes = 0;
    std::function<void()> onDraw;
    std::vector<size_t> drawn; // indexes of the frames that drew
    std::vector<DWORD> m_starts;
    static inline DWORD s_now = 0;
};

class FrameLoopTiming : public testing::Test {
protected:
    void SetUp() override { startClockAt(100000); }
    void TearDown() override { velmora::platform::setTickCountForTest(false, 0); }

    static void startClockAt(DWORD tick)
    {
        TimedFrame::s_now = tick;
        velmora::platform::setTickCountForTest(true, tick);
    }

    // Runs the given number of frames; every sleep passes on the test clock.
    void runFrames(size_t count)
    {
        FrameLoop loop(m_frame, m_requests, m_stop, [this, count](DWORD milliseconds) {
            m_sleeps.push_back(milliseconds);
            TimedFrame::advance(milliseconds);
            if (m_sleeps.size() == count) m_stop = true;
        });
        loop.run();
    }

    velmora::test::TempDevice m_device;
    TimedFrame m_frame;
    FrameRequests m_requests;
    std::atomic<bool> m_stop { false };
    std::vector<DWORD> m_sleeps;
};

TEST_F(FrameLoopTiming, SleepsTheRestOfThePeriodOrHalfAPeriodAfterAnOverrun)
{
    struct Case {
        SIZE screen;
        DWORD work;
        DWORD sleep;
    };
    const Case cases[] = {
        { { 480, 800 }, 10, 23 },
        { { 480, 800 }, 50, 16 },
        { { 480, 800 }, 33, 16 },
        { { 480, 800 }, 32, 1 },
        { { 480, 800 }, 0, 33 },
        { { 800, 480 }, 10, 31 },
        { { 800, 480 }, 50, 20 },
        { { 800, 800 }, 10, 23 },
    };
    for (const Case& example : cases) {
        ASSERT_TRUE(velmora::platform::setScreenSize(example.screen));
        m_frame.workTime = example.work;
        m_sleeps.clear();
        m_stop = false;
        runFrames(1);
        EXPECT_EQ(m_sleeps, std::vector<DWORD> { example.sleep })
            << example.screen.cx << "x" << example.screen.cy << ", frame of " << example.work << " ms";
    }
}

TEST_F(FrameLoopTiming, FirstFrameIsDrawnAndIdleFramesAreNot)
{
    // Far from the last focus tick, which starts at 0.
    startClockAt(50000);
    runFrames(3);
    EXPECT_EQ(m_frame.drawn, std::vector<size_t> { 0 });
    EXPECT_EQ(m_frame.flushes, 3);
}

TEST_F(FrameLoopTiming, PaintsAndSceneChangesDrawTheNextFrame)
{
    m_requests.paint = false;
    m_frame.onDraw = [this] {
        // A paint that arrives while a frame draws is kept for the next frame.
        if (m_frame.drawn.size() == 1) m_requests.paint = true;
    };
    m_frame.redrawNeeded = true;
    runFrames(4);
    EXPECT_EQ(m_frame.drawn, (std::vector<size_t> { 0, 1 }));
}

TEST_F(FrameLoopTiming, DrawsEveryFrameForThreeSecondsAfterAFocusTick)
{
    // Across the wrap of the 32-bit tick count.
    startClockAt(0xFFFFFFFFu - 1000);
    m_requests.paint = false;
    m_requests.lastFocusTick = GetTickCount();
    DWORD focus = m_requests.lastFocusTick;
    runFrames(120);
    ASSERT_FALSE(m_frame.drawn.empty());
    // Frames are drawn from the first, without a gap, until 3000 ms have passed.
    EXPECT_EQ(m_frame.drawn.front(), 0u);
    EXPECT_EQ(m_frame.drawn.back() + 1, m_frame.drawn.size());
    size_t lastDrawn = m_frame.drawn.back();
    EXPECT_LT(m_frame.m_starts[lastDrawn] - focus, FrameLoop::kFocusDrawTime);
    EXPECT_GE(m_frame.m_starts[lastDrawn + 1] - focus, FrameLoop::kFocusDrawTime);
}

TEST_F(FrameLoopTiming, NoFrameOnceTheStopFlagIsSet)
{
    m_stop = true;
    FrameLoop loop(m_frame, m_requests, m_stop, [](DWORD) { FAIL() << "no frame, no sleep"; });
    loop.run();
    EXPECT_TRUE(m_frame.m_starts.empty());
}

} // namespace

/*
 * Runs frames one after another until the stop flag, read only between frames, is set. Ticking and
 * flushing happen in every frame; drawing needs a reason, and what is left of the period is slept.
 */
#include "framework/host/FrameLoop.h"

#include <platform/window.h>

FrameLoop::FrameLoop(Frame& frame, FrameRequests& requests, const std::atomic<bool>& stop, SleepFunction sleep)
    : m_frame(frame)
    , m_requests(requests)
    , m_stop(stop)
    , m_sleep(std::move(sleep))
{
}

void FrameLoop::run()
{
    while (!m_stop)
        runFrame();
}

DWORD FrameLoop::framePeriod()
{
    bool landscape = GetSystemMetrics(SM_CXSCREEN) > GetSystemMetrics(SM_CYSCREEN);
    return 1000 / (landscape ? kLandscapeFramesPerSecond : kPortraitFramesPerSecond);
}

void FrameLoop::runFrame()
{
    DWORD period = framePeriod();
    DWORD start = GetTickCount();
    m_frame.tick();
    m_frame.flushPending();
    if (shouldDraw()) m_frame.renderFrame();
    DWORD elapsed = GetTickCount() - start;
    // In portrait the period is 1000 / 30 = 33: a frame that took 10 sleeps 23, one that took 40
    // sleeps 16.
    m_sleep(elapsed < period ? period - elapsed : period / 2);
}

bool FrameLoop::shouldDraw()
{
    // Both requests are taken before drawing, so one that arrives while the frame is drawn is kept for the next.
    bool painted = m_requests.paint.exchange(false);
    bool changed = m_frame.takeRedrawNeeded();
    bool focusRecent = GetTickCount() - m_requests.lastFocusTick.load() < kFocusDrawTime;
    return painted || changed || focusRecent;
}

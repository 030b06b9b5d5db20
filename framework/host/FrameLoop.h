// The UI thread's frame loop: 30 frames a second in portrait, 24 in landscape. A frame is drawn only when the
// window was painted, the scene changed, or the focus returned or the window was laid out again less than
// kFocusDrawTime ago; the rest of each period is slept, and a frame that overran still sleeps half a period so
// that the other threads get the processor.
#pragma once

#include "framework/host/FrameRequests.h"

#include <atomic>
#include <functional>
#include <platform/kernel.h>

class FrameLoop {
public:
    static constexpr DWORD kPortraitFramesPerSecond = 30;
    static constexpr DWORD kLandscapeFramesPerSecond = 24;
    static constexpr DWORD kFocusDrawTime = 3000;

    // One frame's work, on the UI thread.
    class Frame {
    public:
        // The services of one frame.
        virtual void tick() = 0;
        // Work that other threads prepared for drawing.
        virtual void flushPending() = 0;
        // Whether the scene changed since the last call; the answer clears it.
        virtual bool takeRedrawNeeded() = 0;
        virtual void renderFrame() = 0;

    protected:
        ~Frame() = default;
    };

    using SleepFunction = std::function<void(DWORD milliseconds)>;

    // The sleep is the platform's; tests give their own, together with the platform's test clock.
    FrameLoop(Frame& frame, FrameRequests& requests, const std::atomic<bool>& stop, SleepFunction sleep = Sleep);

    // Frames until the stop flag is set; none when it already is.
    void run();

    // The period of the screen's present orientation, in whole milliseconds.
    static DWORD framePeriod();

private:
    void runFrame();
    bool shouldDraw();

    Frame& m_frame;
    FrameRequests& m_requests;
    const std::atomic<bool>& m_stop;
    SleepFunction m_sleep;
};

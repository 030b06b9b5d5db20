// What the main thread asks of the next frames. Each is one word written by the main thread and read by the UI
// thread.
#pragma once

#include <atomic>
#include <platform/types.h>

struct FrameRequests {
    // The window was painted; set at start so that the first frame is drawn.
    std::atomic<bool> paint { true };
    // Tick of the last focus gain or re-layout: the frames of the following while are all drawn.
    std::atomic<DWORD> lastFocusTick { 0 };
};

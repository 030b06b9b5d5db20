// The process-wide flag that says something visible changed: any thread that changes a node sets it, the UI
// thread's frame loop takes it once a frame to decide whether to draw.
#pragma once

void setRedrawNeeded(bool needed);
bool isRedrawNeeded();
// Reads and clears it in one step, so a change made while the frame is drawn is kept for the next frame.
bool takeRedrawNeeded();

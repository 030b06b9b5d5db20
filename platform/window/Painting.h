// The update region of a window: what InvalidateRect adds, BeginPaint takes, and what makes the window's
// thread generate WM_PAINT.
#pragma once

#include "platform/window.h"
#include "window/WindowManager.h"

namespace velmora::platform {

class Painting {
public:
    // Adds the rectangle (client coordinates; null: the whole client area) and wakes the owner thread. Lock
    // held. False when nothing was added (an empty rectangle, or one outside the window).
    static bool invalidate(WindowManager& manager, WindowRecord& record, const RECT* rect, bool erase);
    // Takes the rectangle (null: everything) out of the region. A region is kept as one bounding rectangle, so
    // only a rectangle that covers it empties it; painting more than needed is harmless.
    static void validate(WindowRecord& record, const RECT* rect);
};

} // namespace velmora::platform

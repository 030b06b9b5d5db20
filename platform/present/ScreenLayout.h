// Where the parts of the device screen lie: the status strip at the top, the soft-key strip at the bottom and,
// between them, the region the main window fills.
#pragma once

#include "platform/types.h"
#include "shell/ShellMetrics.h"

#include <algorithm>

namespace velmora::platform {

struct ScreenLayout {
    SIZE screen {};
    RECT statusStrip {};
    RECT softKeyStrip {};

    static ScreenLayout of(SIZE screen)
    {
        ScreenLayout layout;
        layout.screen = screen;
        LONG statusBottom = std::min<LONG>(kStatusStripHeight, screen.cy);
        LONG softKeyTop = std::max<LONG>(statusBottom, screen.cy - kSoftKeyStripHeight);
        layout.statusStrip = RECT { 0, 0, screen.cx, statusBottom };
        layout.softKeyStrip = RECT { 0, softKeyTop, screen.cx, screen.cy };
        return layout;
    }
};

} // namespace velmora::platform

// The private messages of the main window. The plug-in posts the start, stop, focus and re-layout messages from
// the panel host's process; the soft-key bar posts its refresh to itself.
#pragma once

#include <platform/types.h>

// The soft-key bar's state changed: apply it to the menu bar (main thread).
constexpr UINT kMessageSoftKeyRefresh = 1135;
// Start the UI thread.
constexpr UINT kMessageStart = 6024;
// Stop, as WM_CLOSE does.
constexpr UINT kMessageStop = 6025;
// Take the keyboard focus when no window is in the foreground.
constexpr UINT kMessageFocus = 6026;
// Relayed by the plug-in; the main window does nothing with it.
constexpr UINT kMessageIgnored = 6027;
// Place the window again: the screen may have turned.
constexpr UINT kMessageRelayout = 8030;

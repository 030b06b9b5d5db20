// The key marker: a key message with virtual key 234 and this fixed second parameter. The main window posts its
// key-up to itself when Escape is released; the plug-in sends the pair to the panel host.
#pragma once

#include <platform/types.h>

constexpr WPARAM kKeyMarkerVirtualKey = 234;
constexpr LPARAM kKeyMarkerValue = 0x4D41524B;

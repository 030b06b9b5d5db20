// One piece of a laid-out text: drawn with one font and colour on one line.
#pragma once

#include <platform/wingdi.h>

struct TextRunStyle {
    LOGFONTW font;
    COLORREF colour;
};

struct TextRun {
    LONG x; // left edge in bitmap pixels
    LONG y; // top of its line, a multiple of the line height
    UINT start; // index of its first character in the text
    LONG count; // characters drawn; 0 for a run that is only an ellipsis
    LONG width; // pixels, the ellipsis included
    LONG ellipsisWidth; // pixels of the "..." drawn after the characters; 0 when none
    TextRunStyle style;
};

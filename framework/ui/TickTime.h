// Moments on the 32-bit millisecond tick counter. The counter wraps after 49.7 days, so moments are compared by
// their signed difference: that holds across the wrap for any two moments less than 24.8 days apart.
#pragma once

#include <platform/types.h>

// Whether now is at or after the moment.
inline bool tickReached(DWORD now, DWORD moment)
{
    return static_cast<LONG>(now - moment) >= 0;
}

// One job for the media-control thread: what to do, its argument or answer, and its result.
#pragma once

#include <platform/types.h>
#include <string>

enum AXJob : DWORD {
    AXJob_PushFileToPlayer = 0,
    AXJob_Pause = 1,
    AXJob_Play = 2,
    AXJob_SetPosition = 3,
    AXJob_GetPosition = 4,
    AXJob_SetVolume = 5,
    AXJob_GetVolume = 6,
    AXJob_GetDuration = 7,
    AXJob_SetVideoSize = 8,
    AXJob_GetState = 9,
    AXJob_ReleaseItem = 10,
};

struct WmpControlJob {
    DWORD kind = AXJob_Play;
    // A position or duration in 100-ns units, a volume in hundredths of a decibel, a state.
    LONGLONG value = 0;
    HRESULT result = S_OK;
    // Kind 0 only.
    const std::wstring* path = nullptr;
};

// The windows of a thread that input is steered to: keys go to its focus window, the stylus to its capture
// window while one is set.
#pragma once

#include "platform/window.h"

namespace velmora::platform {

struct ThreadInput {
    HWND focus = nullptr;
    HWND capture = nullptr;

    static ThreadInput of(DWORD threadId);
};

}  // namespace velmora::platform

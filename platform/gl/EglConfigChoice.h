// Which EGL configuration the display gets. EGL sorts the deepest colour first, so the wanted 5-6-5 colour with a
// 16-bit depth buffer is never the first one offered: the whole list is looked at.
#pragma once

#include <EGL/egl.h>
#include <vector>

namespace velmora::platform {

struct EglConfigTraits {
    EGLint red = 0;
    EGLint green = 0;
    EGLint blue = 0;
    EGLint alpha = 0;
    EGLint depth = 0;
    EGLint stencil = 0;
    EGLint visual = 0;

    static EglConfigTraits of(EGLDisplay display, EGLConfig config);
    bool isWanted() const;
};

// The index of the exact configuration, else of the closest one: nearest colour bits first, then a native visual
// equal to preferredVisual (when not 0), then the nearest depth, no alpha, no stencil; earlier wins a tie.
// None (-1) for an empty list.
int chooseEglConfig(const std::vector<EglConfigTraits>& configs, EGLint preferredVisual);

} // namespace velmora::platform

// The GL target of a window that no X server shows: Mesa's surfaceless display, drawing into a pbuffer of the
// window's size. A pbuffer keeps its size, so it is outdated once the window was resized or the screen turned.
#pragma once

#include "platform/gl.h"

namespace velmora::platform {

class PbufferDeviceContext final : public GlDeviceContext {
public:
    explicit PbufferDeviceContext(HWND window);

    bool surfaceOutdated(EGLDisplay display, EGLSurface surface) override;

protected:
    EGLDisplay platformDisplay() override;
    EGLint surfaceType() const override { return EGL_PBUFFER_BIT; }
    EGLSurface makeSurface(EGLDisplay display, EGLConfig config) override;

private:
    // The window's size, at least one pixel each way.
    SIZE windowSize() const;
};

} // namespace velmora::platform

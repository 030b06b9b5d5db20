/*
 * Draws a window's GL output into an off-screen pbuffer. makeSurface and surfaceOutdated both take
 * their size from windowSize, so a fresh surface counts as current until the client area changes.
 */
#include "gl/PbufferDeviceContext.h"

#include <EGL/eglext.h>
#include <algorithm>

namespace velmora::platform {

PbufferDeviceContext::PbufferDeviceContext(HWND window)
    : GlDeviceContext(window)
{
}

EGLDisplay PbufferDeviceContext::platformDisplay()
{
    return eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
}

EGLSurface PbufferDeviceContext::makeSurface(EGLDisplay display, EGLConfig config)
{
    SIZE size = windowSize();
    const EGLint attributes[] = { EGL_WIDTH, size.cx, EGL_HEIGHT, size.cy, EGL_NONE };
    return eglCreatePbufferSurface(display, config, attributes);
}

bool PbufferDeviceContext::surfaceOutdated(EGLDisplay display, EGLSurface surface)
{
    EGLint width = 0;
    EGLint height = 0;
    // A surface that cannot be queried counts as outdated.
    if (!eglQuerySurface(display, surface, EGL_WIDTH, &width)
        || !eglQuerySurface(display, surface, EGL_HEIGHT, &height))
        return true;
    SIZE size = windowSize();
    return width != size.cx || height != size.cy;
}

SIZE PbufferDeviceContext::windowSize() const
{
    RECT client {};
    GetClientRect(window(), &client);
    // An empty 0 x 0 client area becomes 1 x 1 here, for creating and comparing alike, so it does
    // not look outdated at each check.
    return SIZE { std::max<LONG>(client.right - client.left, 1), std::max<LONG>(client.bottom - client.top, 1) };
}

} // namespace velmora::platform

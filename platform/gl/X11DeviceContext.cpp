/*
 * Binds EGL to an existing X window through a separate Xlib connection. open makes the connection
 * and reads the window's visual, and the object then owns the connection until its destructor
 * closes it.
 */
#include "gl/X11DeviceContext.h"

#include <EGL/eglext.h>

namespace velmora::platform {

std::unique_ptr<GlDeviceContext> X11DeviceContext::open(HWND window, const NativeSurface& surface)
{
    Display* display = XOpenDisplay(surface.displayName.c_str());
    if (display == nullptr) return nullptr;
    XWindowAttributes attributes {};
    if (!XGetWindowAttributes(display, surface.window, &attributes)) {
        // No object owns the connection yet, so it is closed by hand.
        XCloseDisplay(display);
        return nullptr;
    }
    // Steers chooseEglConfig to a matching configuration, since EGL can refuse a window surface
    // whose configuration has another visual.
    auto visual = static_cast<EGLint>(XVisualIDFromVisual(attributes.visual));
    return std::unique_ptr<GlDeviceContext>(new X11DeviceContext(window, display, surface.window, visual));
}

X11DeviceContext::X11DeviceContext(HWND window, Display* display, Window nativeWindow, EGLint visual)
    : GlDeviceContext(window)
    , m_display(display)
    , m_nativeWindow(nativeWindow)
    , m_visual(visual)
{
}

X11DeviceContext::~X11DeviceContext()
{
    XCloseDisplay(m_display);
}

EGLDisplay X11DeviceContext::platformDisplay()
{
    return eglGetPlatformDisplay(EGL_PLATFORM_X11_KHR, m_display, nullptr);
}

EGLSurface X11DeviceContext::makeSurface(EGLDisplay display, EGLConfig config)
{
    return eglCreateWindowSurface(display, config, static_cast<EGLNativeWindowType>(m_nativeWindow), nullptr);
}

} // namespace velmora::platform

// The GL target of the main window on an X server: the presentation's child window over the main window region,
// reached through a connection of the display's own (the UI thread is its only user). The window surface follows
// the window's size by itself.
#pragma once

#include "platform/gl.h"
#include "present/PresentationSurface.h"

#include <X11/Xlib.h>

namespace velmora::platform {

class X11DeviceContext final : public GlDeviceContext {
public:
    // None when the display cannot be opened or the window is gone.
    static std::unique_ptr<GlDeviceContext> open(HWND window, const NativeSurface& surface);
    // After the EGL display of the connection was terminated.
    ~X11DeviceContext() override;

    bool surfaceOutdated(EGLDisplay, EGLSurface) override { return false; }

protected:
    EGLDisplay platformDisplay() override;
    EGLint surfaceType() const override { return EGL_WINDOW_BIT; }
    EGLint preferredVisual() const override { return m_visual; }
    EGLSurface makeSurface(EGLDisplay display, EGLConfig config) override;

private:
    X11DeviceContext(HWND window, Display* display, Window nativeWindow, EGLint visual);

    Display* m_display;
    Window m_nativeWindow;
    EGLint m_visual;
};

} // namespace velmora::platform

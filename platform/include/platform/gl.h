// What a window offers the GL display in place of its device context: the EGL display to draw with, the
// configuration to choose and the surface to draw into. The display makes every other EGL and GL ES call itself.
//
// With the device screen on an X server the main window is an X11 window there and the surface is that window's;
// otherwise (headless, or a window the screen does not show) the surface is a surfaceless pbuffer of the window's
// size, made again when the window's size changed. Frames reach `velmora-device screenshot` through swapBuffers.
#pragma once

#include "platform/window.h"

#include <EGL/egl.h>
#include <memory>
#include <string_view>

namespace velmora::platform {

class SceneServer;

class VELMORA_PLATFORM_API GlDeviceContext {
public:
    // None when the window does not exist.
    static std::unique_ptr<GlDeviceContext> get(HWND window);
    virtual ~GlDeviceContext();
    GlDeviceContext(const GlDeviceContext&) = delete;
    GlDeviceContext& operator=(const GlDeviceContext&) = delete;

    HWND window() const { return m_window; }
    // The EGL display of the window's screen, initialised (the caller terminates it); EGL_NO_DISPLAY when there is
    // none or it cannot be initialised.
    EGLDisplay eglDisplay();
    // Of the initialised display's configurations for this surface: the one with exactly 5-6-5 colour bits, no
    // alpha and a 16-bit depth buffer, else the closest one; null when there is none at all.
    EGLConfig chooseConfig(EGLDisplay display);
    // A surface of the window's present size; EGL_NO_SURFACE with the EGL error left for eglGetError. From the
    // first surface of the main window on, its screenshots wait for the frames swapped here.
    EGLSurface createSurface(EGLDisplay display, EGLConfig config);
    // Whether the surface no longer has the window's size and must be made again (a window surface follows
    // its window by itself).
    virtual bool surfaceOutdated(EGLDisplay display, EGLSurface surface) = 0;
    // Shows the frame drawn into the current surface. When a screenshot waits for a frame, this one is read back
    // first (the surface must be current on the calling thread).
    EGLBoolean swapBuffers(EGLDisplay display, EGLSurface surface);

    // For `velmora-device scene`, on the thread that owns the scene, once a frame: whether the tool waits for a
    // listing of the main window's scene, and the listing (UTF-8, one line a node) that answers it.
    bool sceneWanted();
    void submitScene(std::string_view listing);

protected:
    explicit GlDeviceContext(HWND window);
    // The screen's EGL display, not yet initialised.
    virtual EGLDisplay platformDisplay() = 0;
    // EGL_WINDOW_BIT or EGL_PBUFFER_BIT.
    virtual EGLint surfaceType() const = 0;
    virtual EGLSurface makeSurface(EGLDisplay display, EGLConfig config) = 0;
    // The native visual a configuration should have (0: any).
    virtual EGLint preferredVisual() const { return 0; }

private:
    void handFrame(EGLDisplay display, EGLSurface surface);

    HWND m_window;
    bool m_isMainWindow;
    bool m_attached = false;
    // Opened at the first look.
    std::unique_ptr<SceneServer> m_sceneServer;
    bool m_sceneServerTried = false;
};

// Around the GL and EGL calls after which the driver keeps what it allocated for as long as it is loaded (its set-up,
// the code it compiles for a kind of draw): in sanitised builds the leak check is told that this is no leak of
// ours, since the driver is unloaded before the check could name it. Elsewhere it does nothing.
class VELMORA_PLATFORM_API GlDriverAllocations {
public:
    GlDriverAllocations();
    ~GlDriverAllocations();
    GlDriverAllocations(const GlDriverAllocations&) = delete;
    GlDriverAllocations& operator=(const GlDriverAllocations&) = delete;
};

} // namespace velmora::platform

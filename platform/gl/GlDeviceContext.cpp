/*
 * Gives a window its EGL display, configuration and surface, and passes finished frames and scene
 * text on. get picks the X11 or pbuffer subclass, whose virtual methods supply the display,
 * surface type and surface, while the shared steps stay in the base class. swapBuffers hands a
 * wanted frame to the presentation before it swaps, and sceneWanted and submitScene share one
 * SceneServer, opened on first need.
 */
#include "gl/EglConfigChoice.h"
#include "gl/PbufferDeviceContext.h"
#include "gl/SceneServer.h"
#include "gl/X11DeviceContext.h"
#include "platform/gl.h"
#include "present/MainWindow.h"
#include "present/PresentationSurface.h"

#include <GLES/gl.h>
#include <vector>

namespace velmora::platform {

namespace {

constexpr size_t s_bytesPerPixel = 4;

// Asks twice: a null array yields only the count, then the list is sized and filled. A failed call
// or a count of zero gives an empty list.
std::vector<EGLConfig> configsOf(EGLDisplay display, const EGLint* attributes)
{
    EGLint count = 0;
    if (!eglChooseConfig(display, attributes, nullptr, 0, &count) || count <= 0) return {};
    std::vector<EGLConfig> configs(static_cast<size_t>(count));
    if (!eglChooseConfig(display, attributes, configs.data(), count, &count)) return {};
    // The second call overwrites count with the number it really stored.
    configs.resize(static_cast<size_t>(count));
    return configs;
}

} // namespace

std::unique_ptr<GlDeviceContext> GlDeviceContext::get(HWND window)
{
    if (!IsWindow(window)) return nullptr;
    if (std::optional<NativeSurface> surface = PresentationSurface::nativeSurface(window)) {
        if (std::unique_ptr<GlDeviceContext> context = X11DeviceContext::open(window, *surface)) return context;
    }
    return std::make_unique<PbufferDeviceContext>(window);
}

namespace {

bool isMainWindow(HWND window)
{
    std::optional<WindowSnapshot> snapshot = WindowSystem::window(window);
    return snapshot && MainWindow::isMainClass(snapshot->className);
}

} // namespace

GlDeviceContext::GlDeviceContext(HWND window)
    : m_window(window)
    , m_isMainWindow(isMainWindow(window))
{
}

GlDeviceContext::~GlDeviceContext()
{
    if (m_attached) PresentationSurface::detach(m_window);
}

EGLSurface GlDeviceContext::createSurface(EGLDisplay display, EGLConfig config)
{
    EGLSurface surface = makeSurface(display, config);
    // Surfaces may be made again during the context's life; m_attached keeps attach to one call,
    // which the destructor pairs with one detach.
    if (surface != EGL_NO_SURFACE && m_isMainWindow && !m_attached) {
        PresentationSurface::attach(m_window);
        m_attached = true;
    }
    return surface;
}

bool GlDeviceContext::sceneWanted()
{
    if (!m_isMainWindow) return false;
    if (!m_sceneServerTried) {
        // Set before the attempt, so a failed open is not repeated at every call.
        m_sceneServerTried = true;
        m_sceneServer = SceneServer::open();
    }
    return m_sceneServer && m_sceneServer->wanted();
}

void GlDeviceContext::submitScene(std::string_view listing)
{
    if (m_sceneServer) m_sceneServer->answer(listing);
}

EGLDisplay GlDeviceContext::eglDisplay()
{
    EGLDisplay display = platformDisplay();
    if (display == EGL_NO_DISPLAY) return EGL_NO_DISPLAY;
    // Lives until the return value is computed, so it covers what the driver allocates in
    // eglInitialize.
    GlDriverAllocations driverLoading;
    return eglInitialize(display, nullptr, nullptr) ? display : EGL_NO_DISPLAY;
}

EGLConfig GlDeviceContext::chooseConfig(EGLDisplay display)
{
    // At least 5-6-5 colour and 16 bits of depth; with none of those, any configuration of this surface type.
    const EGLint wanted[] = { EGL_RED_SIZE, 5, EGL_GREEN_SIZE, 6, EGL_BLUE_SIZE, 5, EGL_ALPHA_SIZE, 0, EGL_DEPTH_SIZE,
        16, EGL_STENCIL_SIZE, EGL_DONT_CARE, EGL_SURFACE_TYPE, surfaceType(), EGL_RENDERABLE_TYPE, EGL_OPENGL_ES_BIT,
        EGL_NONE };
    const EGLint any[] = { EGL_SURFACE_TYPE, surfaceType(), EGL_RENDERABLE_TYPE, EGL_OPENGL_ES_BIT, EGL_NONE };
    // Colour and depth sizes are minimums to EGL, so 8-8-8 configurations also match and
    // chooseEglConfig has to pick among them.
    std::vector<EGLConfig> configs = configsOf(display, wanted);
    if (configs.empty()) configs = configsOf(display, any);
    std::vector<EglConfigTraits> traits;
    traits.reserve(configs.size());
    for (EGLConfig config : configs)
        traits.push_back(EglConfigTraits::of(display, config));
    int chosen = chooseEglConfig(traits, preferredVisual());
    return chosen < 0 ? nullptr : configs[static_cast<size_t>(chosen)];
}

EGLBoolean GlDeviceContext::swapBuffers(EGLDisplay display, EGLSurface surface)
{
    // Must come before the swap, since the back buffer's content may be undefined after
    // eglSwapBuffers.
    if (PresentationSurface::frameWanted(m_window)) handFrame(display, surface);
    return eglSwapBuffers(display, surface);
}

void GlDeviceContext::handFrame(EGLDisplay display, EGLSurface surface)
{
    EGLint width = 0;
    EGLint height = 0;
    if (!eglQuerySurface(display, surface, EGL_WIDTH, &width) || !eglQuerySurface(display, surface, EGL_HEIGHT, &height)
        || width <= 0 || height <= 0)
        return;
    // A width of 480 gives 1920 bytes a row, a multiple of 4, so the default pack alignment adds
    // no padding.
    size_t stride = static_cast<size_t>(width) * s_bytesPerPixel;
    std::vector<unsigned char> pixels(stride * static_cast<size_t>(height));
    // RGBA bytes are the one read-back format every GL ES implementation offers; rows are 4-byte aligned.
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    if (glGetError() != GL_NO_ERROR) return;
    FrameImage frame;
    frame.format = FramePixelFormat::Rgba8888;
    frame.width = width;
    frame.height = height;
    frame.stride = stride;
    // glReadPixels starts with the lowest row.
    frame.bottomUp = true;
    // Points into the local vector, so it is valid only until this method returns.
    frame.pixels = pixels.data();
    PresentationSurface::submitFrame(m_window, frame);
}

} // namespace velmora::platform

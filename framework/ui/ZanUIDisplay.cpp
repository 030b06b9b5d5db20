/*
 * Runs the window's EGL surface and GL context, the root of the node tree and the queues through
 * which textures reach GL. Creating a texture only decodes pixels and queues an upload, and
 * releasing one queues its names; the GL calls wait for flushPending. A frame is flushPending,
 * which uploads and lets the tree fill the layer lists, then renderFrame, which applies pending
 * window and orientation changes, draws the lists and empties them. The texture queues and the
 * orientation state have separate locks. init comes before the first frame, and destroy tears down
 * GL before deleting the object.
 */
#include "framework/ui/ZanUIDisplay.h"

#include "framework/base/RegistryAccess.h"
#include "framework/ui/FixedPoint.h"
#include "framework/ui/RedrawFlag.h"
#include "framework/ui/SceneListing.h"
#include "framework/ui/TexturePixels.h"
#include "framework/ui/TextureSizing.h"
#include "framework/ui/TextureUnits.h"

#include <GLES/gl.h>
#include <algorithm>
#include <new>
#include <platform/displaysettings.h>

using velmora::platform::ComPtr;
using velmora::platform::GlDeviceContext;

namespace {

// Saved orientations of the forced-landscape switch.
constexpr int kPortrait = 0;
constexpr int kLandscape = 1;
// No orientation is waiting to be restored.
constexpr int kNoOrientation = 2;

// The main window lies between the 52-pixel status strip and the 52-pixel soft-key strip.
constexpr int kWindowTop = 52;
constexpr int kStripsHeight = 104;

constexpr const wchar_t* kRotationKey = L"System\\GDI\\Rotation";
constexpr const wchar_t* kSlideKeyValue = L"SlideKey";

// A square screen counts as portrait.
bool screenIsLandscape()
{
    return GetSystemMetrics(SM_CXSCREEN) > GetSystemMetrics(SM_CYSCREEN);
}

// A missing or unreadable value reads as 0, the case in which setForcedLandscape may turn the
// screen back.
DWORD slideKey()
{
    DWORD value = 0;
    return regQueryDword(kRotationKey, kSlideKeyValue, &value) == ERROR_SUCCESS ? value : 0;
}

// Draws the image into a bitmap of the size and format and hands its locked pixels to copy, which says whether
// it could use them.
template <typename Copy>
HRESULT withBitmap(IImagingFactory& factory, IImage& image, const TextureSizing& size, PixelFormatID format, Copy copy)
{
    ComPtr<IBitmapImage> bitmap;
    HRESULT result = factory.CreateBitmapFromImage(
        &image, size.width, size.height, format, InterpolationHintDefault, bitmap.address());
    if (FAILED(result)) return result;
    BitmapData locked {};
    result = bitmap->LockBits(nullptr, ImageLockModeRead, format, &locked);
    if (FAILED(result)) return result;
    // The locked pixels are valid only until UnlockBits, so copy must take what it needs before it
    // returns. Its answer is kept until after the unlock, which is due even when copy refuses the
    // pixels.
    bool copied = copy(locked);
    bitmap->UnlockBits(&locked);
    return copied ? S_OK : E_FAIL;
}

} // namespace

ZanUIDisplay::ZanUIDisplay() = default;

ZanUIDisplay::~ZanUIDisplay() = default;

// The steps build on each other: COM must be initialised on the calling thread for the imaging
// factory, and setGlState and setProjection need the context that createEglObjects makes current.
// After a failure the members set so far stay, for destroy to take down.
HRESULT ZanUIDisplay::init(HWND window)
{
    HRESULT result = CoCreateInstance(
        CLSID_ImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IImagingFactory, m_imagingFactory.voidAddress());
    if (FAILED(result)) return result;
    m_window = window;
    m_deviceContext = GlDeviceContext::get(window);
    if (!m_deviceContext) return E_FAIL;
    if (result = createEglObjects(); FAILED(result)) return result;
    setGlState();
    m_root = new (std::nothrow) ZanUINode(this);
    if (m_root == nullptr) return E_OUTOFMEMORY;
    setProjection();
    // The starting value for checkOrientation, which without force reports only a difference from
    // it.
    m_landscape = screenIsLandscape();
    return S_OK;
}

HRESULT ZanUIDisplay::createEglObjects()
{
    m_eglDisplay = m_deviceContext->eglDisplay();
    if (m_eglDisplay == EGL_NO_DISPLAY) return E_FAIL;
    // Set as soon as there is a display, so that destroyEglObjects also cleans up when one of the
    // next steps fails.
    m_eglInitialised = true;
    m_eglConfig = m_deviceContext->chooseConfig(m_eglDisplay);
    if (m_eglConfig == nullptr || !eglBindAPI(EGL_OPENGL_ES_API)) return E_FAIL;
    m_eglSurface = m_deviceContext->createSurface(m_eglDisplay, m_eglConfig);
    if (m_eglSurface == EGL_NO_SURFACE) return E_FAIL;
    // No attributes: a GL ES 1 context.
    m_eglContext = eglCreateContext(m_eglDisplay, m_eglConfig, EGL_NO_CONTEXT, nullptr);
    if (m_eglContext == EGL_NO_CONTEXT) return E_FAIL;
    if (!eglMakeCurrent(m_eglDisplay, m_eglSurface, m_eglSurface, m_eglContext)) return E_FAIL;
    return S_OK;
}

void ZanUIDisplay::setGlState()
{
    glShadeModel(GL_SMOOTH);
    for (GLenum hint : { GL_PERSPECTIVE_CORRECTION_HINT, GL_POINT_SMOOTH_HINT, GL_LINE_SMOOTH_HINT, GL_FOG_HINT })
        glHint(hint, GL_NICEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // With the depth test off, whatever is drawn later covers what is already there, so the order
    // of the layer lists alone decides what lies on top.
    for (GLenum capability : { GL_ALPHA_TEST, GL_DEPTH_TEST, GL_CULL_FACE, GL_STENCIL_TEST, GL_LIGHTING, GL_FOG })
        glDisable(capability);
    glDepthMask(GL_FALSE);
    glClearColorx(0, 0, 0, kFixedOne);
    // Every quad is drawn from a vertex array.
    glEnableClientState(GL_VERTEX_ARRAY);
    // Rows of textures one or two pixels wide are not padded to four bytes.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    GLint units = 0;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
    TextureUnits::reset(units);
}

// Replaces the surface when it is missing or no longer matches the window, and keeps the context,
// so textures survive. If no new surface can be made, m_eglSurface stays EGL_NO_SURFACE:
// renderFrame then draws nothing, and the next setProjection tries again.
bool ZanUIDisplay::makeSurfaceFit()
{
    if (m_eglSurface != EGL_NO_SURFACE && !m_deviceContext->surfaceOutdated(m_eglDisplay, m_eglSurface)) return true;
    eglMakeCurrent(m_eglDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, m_eglContext);
    if (m_eglSurface != EGL_NO_SURFACE) eglDestroySurface(m_eglDisplay, m_eglSurface);
    m_eglSurface = m_deviceContext->createSurface(m_eglDisplay, m_eglConfig);
    if (m_eglSurface == EGL_NO_SURFACE) return false;
    return eglMakeCurrent(m_eglDisplay, m_eglSurface, m_eglSurface, m_eglContext);
}

void ZanUIDisplay::setProjection()
{
    if (!makeSurfaceFit()) return;
    RECT client {};
    GetClientRect(m_window, &client);
    LONG width = client.right - client.left;
    LONG height = client.bottom - client.top;
    // The whole window, one unit a pixel, the origin at its centre and y growing downwards.
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // An odd pixel goes to the right or lower half, so the ranges still add up to the window: 480
    // x 695 gives -240 to 240 across and -347 to 348 down. Passing the larger number as the bottom
    // is what turns y downwards.
    glOrthox(fixedFromInt(-(width / 2)), fixedFromInt(width - width / 2), fixedFromInt(height - height / 2),
        fixedFromInt(-(height / 2)), -kFixedOne, kFixedOne);
    glMatrixMode(GL_MODELVIEW);
    m_width = width;
    m_height = height;
    glFlush();
}

// Only notes the change; the projection, the nodes and the listeners follow in the next
// renderFrame. Several changes between two frames merge into one that carries the last
// orientation. With force, an unchanged orientation is announced too.
void ZanUIDisplay::checkOrientation(bool force)
{
    std::lock_guard lock(m_orientationLock);
    bool landscape = screenIsLandscape();
    if (!force && landscape == m_landscape) return;
    m_orientationChangePending = true;
    m_landscape = landscape;
}

// On a 480 x 800 screen the window gets top 52 and height 696, so it ends at 748 and leaves 52
// pixels below. The frame in which it moves is skipped, and renderFrame asks for another.
void ZanUIDisplay::placeWindow()
{
    UpdateWindow(m_window);
    MoveWindow(
        m_window, 0, kWindowTop, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN) - kStripsHeight, TRUE);
    m_skipFrame = true;
}

void ZanUIDisplay::flushPending()
{
    uploadTextures();
    // A skipped frame leaves its lists undrawn, so each round starts from empty ones.
    m_layerLists.fill(nullptr);
    if (m_root) m_root->update(m_layerLists);
    // Answered before renderFrame, because drawing empties the lists the answer is made from.
    if (m_deviceContext && m_deviceContext->sceneWanted()) answerSceneRequest();
    // Textures made during the visit.
    uploadTextures();
}

void ZanUIDisplay::answerSceneRequest()
{
    RECT window {};
    GetWindowRect(m_window, &window);
    m_deviceContext->submitScene(SceneListing::of(m_layerLists, POINT { window.left, window.top }));
}

void ZanUIDisplay::renderFrame()
{
    // The exchange clears the request as it reads it, so one made during placeWindow is kept for
    // the next frame. Placement comes before the orientation change, whose projection then
    // measures the moved window.
    if (m_windowPlacementPending.exchange(false)) placeWindow();
    applyOrientationChange();
    if (!m_skipFrame && m_eglSurface != EGL_NO_SURFACE) {
        glClear(GL_COLOR_BUFFER_BIT);
        glLoadIdentity();
        drawLayers();
        glFlush();
        if (!m_skipFrame) m_deviceContext->swapBuffers(m_eglDisplay, m_eglSurface);
    }
    // The frame that was not drawn is drawn next time, even when nothing else changes by then.
    if (m_skipFrame) setRedrawNeeded(true);
    m_skipFrame = false;
}

// The lock is held while the listeners run, and addOrientationListener takes the same one, so it
// has to be a lock its owner can take again. The frame is skipped, since the lists were built
// before the nodes heard of the change.
void ZanUIDisplay::applyOrientationChange()
{
    std::lock_guard lock(m_orientationLock);
    if (!m_orientationChangePending) return;
    m_skipFrame = true;
    setProjection();
    // One copy for the whole round, so that the root and the listeners all hear the same
    // orientation.
    bool landscape = m_landscape;
    if (m_root) m_root->onOrientationChanged(landscape);
    // By index: a listener may register another, which then hears this change too.
    for (size_t index = 0; index < m_orientationListeners.size(); ++index)
        m_orientationListeners[index]->onOrientationChanged(landscape);
    m_orientationChangePending = false;
}

// Uses the lists up: each head and each link is cleared on the way, so a second call without a
// flushPending in between draws nothing. The link is read before it is cleared, or the rest of the
// layer would be lost.
void ZanUIDisplay::drawLayers()
{
    for (ZanUINode*& head : m_layerLists) {
        ZanUINode* node = std::exchange(head, nullptr);
        while (node) {
            glLoadMatrixx(node->getWorldMatrix());
            node->draw();
            ZanUINode* next = node->getNextInLayer();
            node->setNextInLayer(nullptr);
            node = next;
        }
    }
}

void ZanUIDisplay::addOrientationListener(IZanOrientationChangeLisener* listener)
{
    std::lock_guard lock(m_orientationLock);
    if (listener == nullptr) return;
    if (std::find(m_orientationListeners.begin(), m_orientationListeners.end(), listener)
        != m_orientationListeners.end())
        return;
    m_orientationListeners.push_back(listener);
}

// Needs the GL context current on the calling thread. Holding the lock throughout keeps
// releaseTexture on another thread waiting until the upload is done; it then finds the texture's
// names set and queues them for deletion.
void ZanUIDisplay::uploadTextures()
{
    std::lock_guard lock(m_textureLock);
    deleteQueuedNames();
    for (UploadRecord& record : m_pendingUploads)
        upload(record);
    m_pendingUploads.clear();
}

// The caller holds m_textureLock and has the GL context current.
void ZanUIDisplay::deleteQueuedNames()
{
    if (m_namesToDelete.empty()) return;
    auto count = static_cast<GLsizei>(m_namesToDelete.size());
    glDeleteTextures(count, m_namesToDelete.data());
    // GL may hand the names out again: no unit may count them as bound any more.
    TextureUnits::forget(m_namesToDelete.data(), count);
    m_namesToDelete.clear();
}

void ZanUIDisplay::upload(UploadRecord& record)
{
    ZanUITexture& texture = *record.texture;
    auto width = static_cast<GLsizei>(record.textureWidth);
    auto height = static_cast<GLsizei>(record.textureHeight);
    glGenTextures(1, &texture.m_colourName);
    if (texture.bind(ZanUITexture::kColour)) {
        setTextureParameters(record.flags);
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(record.format), width, height, 0, record.format, record.type,
            record.colour.get());
        texture.unbind();
    }
    // GL keeps its own copy after glTexImage2D, so the pixels are freed now and not only when the
    // whole list is cleared.
    record.colour.reset();
    if (record.alpha) {
        glGenTextures(1, &texture.m_alphaName);
        if (texture.bind(ZanUITexture::kAlpha)) {
            setTextureParameters(record.flags);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, width, height, 0, GL_ALPHA, GL_UNSIGNED_BYTE, record.alpha.get());
            texture.unbind();
        }
        record.alpha.reset();
    }
    // The texture function belongs to the unit, not to the texture: the sprites draw with MODULATE.
    if (record.flags & kTextureDecal) glTexEnvx(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
}

// Acts on the texture bound at the moment, so it comes after bind.
void ZanUIDisplay::setTextureParameters(UINT flags)
{
    GLfixed filter = (flags & kTextureNearest) ? GL_NEAREST : GL_LINEAR;
    GLfixed wrap = (flags & kTextureRepeat) ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    // GL's default minifying filter expects mipmaps; as only level 0 is uploaded, the texture
    // would count as incomplete without this setting. The enum values go into the fixed-point
    // calls unscaled.
    glTexParameterx(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameterx(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameterx(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameterx(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    glTexEnvx(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, (flags & kTextureDecal) ? GL_DECAL : GL_MODULATE);
}

// Makes no GL call, so it needs no context: the result has no GL names until the next
// uploadTextures. The image is drawn at the fitted size once for colour and, if its format has
// alpha, a second time for a separate alpha texture.
HRESULT ZanUIDisplay::createTextureFromStream(
    IStream* stream, UINT flags, ZanUITexture** texture, UINT width, UINT height, UINT sizeMode)
{
    if (texture == nullptr) return E_POINTER;
    *texture = nullptr;
    if (stream == nullptr) return E_POINTER;
    if (!m_imagingFactory) return E_FAIL;
    ComPtr<IImage> image;
    HRESULT result = m_imagingFactory->CreateImageFromStream(stream, image.address());
    if (FAILED(result)) return result;
    ImageInfo info {};
    if (result = image->GetImageInfo(&info); FAILED(result)) return result;
    TextureSizing size = TextureSizing::of(info.Width, info.Height, width, height, sizeMode);
    UploadRecord record;
    record.textureWidth = size.textureWidth;
    record.textureHeight = size.textureHeight;
    record.flags = flags;
    record.format = GL_RGB;
    record.type = GL_UNSIGNED_SHORT_5_6_5;
    result = withBitmap(
        *m_imagingFactory.get(), *image.get(), size, PixelFormat16bppRGB565, [&](const BitmapData& locked) {
            record.colour = TexturePixels::colourOf(locked, size.textureWidth, size.textureHeight);
            return record.colour != nullptr;
        });
    if (FAILED(result)) return result;
    // The 16-bit colour copy has no room for transparency. The format bits only say that alpha is
    // possible; alphaOf then looks at the pixels, and an opaque result is dropped without counting
    // as a failure.
    if (info.PixelFormat & (PixelFormatAlpha | PixelFormatPAlpha)) {
        result = withBitmap(
            *m_imagingFactory.get(), *image.get(), size, PixelFormat32bppARGB, [&](const BitmapData& locked) {
                bool opaque = true;
                record.alpha = TexturePixels::alphaOf(locked, size.textureWidth, size.textureHeight, &opaque);
                if (!record.alpha) return false;
                // A fully opaque image needs no alpha texture.
                if (opaque) record.alpha.reset();
                return true;
            });
        if (FAILED(result)) return result;
    }
    return queueUpload(record, size, texture);
}

// Needs no second texture for transparency, since the 5_5_5_1 format carries one alpha bit in each
// pixel.
HRESULT ZanUIDisplay::createTextureFromDib(const void* pixels, UINT width, UINT height, ZanUITexture** texture)
{
    if (texture == nullptr) return E_POINTER;
    *texture = nullptr;
    if (pixels == nullptr || width == 0 || height == 0) return E_INVALIDARG;
    TextureSizing size = TextureSizing::forContent(width, height);
    UploadRecord record;
    record.colour = TexturePixels::fromBottomUp(pixels, width, height, size.textureWidth, size.textureHeight);
    if (!record.colour) return E_OUTOFMEMORY;
    record.textureWidth = size.textureWidth;
    record.textureHeight = size.textureHeight;
    record.format = GL_RGBA;
    record.type = GL_UNSIGNED_SHORT_5_5_5_1;
    return queueUpload(record, size, texture);
}

// The content may be smaller than the texture, but the texture sides must be powers of two: 100 x
// 60 in 128 x 64 is accepted, 100 x 60 in 100 x 60 is refused. alpha may be null for an opaque
// image.
HRESULT ZanUIDisplay::createTextureFromRgb565(
    UINT width, UINT height, UINT textureWidth, UINT textureHeight, WORD* colour, BYTE* alpha, ZanUITexture** texture)
{
    if (texture == nullptr) return E_POINTER;
    *texture = nullptr;
    // GL reads whole power-of-two rows from the buffers.
    bool powersOfTwo = TextureSizing::powerOfTwoAtLeast(textureWidth) == textureWidth
        && TextureSizing::powerOfTwoAtLeast(textureHeight) == textureHeight;
    if (colour == nullptr || width == 0 || height == 0 || width > textureWidth || height > textureHeight
        || !powersOfTwo)
        return E_INVALIDARG;
    TextureSizing size = TextureSizing::inTexture(width, height, textureWidth, textureHeight);
    UploadRecord record;
    // From here the record would free the buffers. On success that is right, as they then belong
    // to the upload; the refusals above leave them with the caller.
    record.colour.reset(colour);
    record.alpha.reset(alpha);
    record.textureWidth = textureWidth;
    record.textureHeight = textureHeight;
    record.format = GL_RGB;
    record.type = GL_UNSIGNED_SHORT_5_6_5;
    HRESULT result = queueUpload(record, size, texture);
    if (FAILED(result)) {
        // The buffers stay the caller's.
        record.colour.release();
        record.alpha.release();
    }
    return result;
}

// Moves the record into the queue only on success. If the queue cannot grow, the record keeps its
// buffers, which createTextureFromRgb565 relies on to return them to the caller.
HRESULT ZanUIDisplay::queueUpload(UploadRecord& record, const TextureSizing& size, ZanUITexture** texture)
{
    auto* created = new (std::nothrow) ZanUITexture(this);
    if (created == nullptr) return E_OUTOFMEMORY;
    created->setContent(size.width, size.height, size.extentU, size.extentV);
    record.texture = created;
    try {
        std::lock_guard lock(m_textureLock);
        m_pendingUploads.push_back(std::move(record));
    } catch (const std::bad_alloc&) {
        delete created;
        return E_OUTOFMEMORY;
    }
    *texture = created;
    return S_OK;
}

// A colour name of 0 means the upload has not run, so dropping the queued record is enough and its
// pixels go with it. Otherwise the names wait for a thread with the GL context. Zeroing them keeps
// a second call from queueing them twice.
void ZanUIDisplay::releaseTexture(ZanUITexture* texture)
{
    if (texture == nullptr) return;
    std::lock_guard lock(m_textureLock);
    if (texture->m_colourName != 0) {
        m_namesToDelete.push_back(texture->m_colourName);
        if (texture->m_alphaName != 0) m_namesToDelete.push_back(texture->m_alphaName);
        texture->m_colourName = 0;
        texture->m_alphaName = 0;
        return;
    }
    std::erase_if(m_pendingUploads, [texture](const UploadRecord& record) { return record.texture == texture; });
}

// Started in portrait, switching on saves 0 and rotates; once m_landscape has become true,
// switching off finds 0 saved against 1 current and turns back. Started in landscape, both are 1
// and the screen is left alone.
void ZanUIDisplay::setForcedLandscape(bool on)
{
    int current = m_landscape ? kLandscape : kPortrait;
    if (on) {
        m_savedOrientation = current;
        if (current == kPortrait) rotateScreen(DMDO_270);
    } else if (m_savedOrientation != kNoOrientation && m_savedOrientation != current) {
        // A slide-out keyboard keeps the screen as it is.
        if (slideKey() == 0) rotateScreen(DMDO_0);
        m_savedOrientation = kNoOrientation;
    }
}

void ZanUIDisplay::rotateScreen(DWORD orientation)
{
    DEVMODEW mode {};
    mode.dmSize = sizeof mode;
    // Only the orientation is marked as given, so the zeros in the other fields are not taken as a
    // requested size or colour depth.
    mode.dmFields = DM_DISPLAYORIENTATION;
    mode.dmDisplayOrientation = orientation;
    ChangeDisplaySettingsExW(nullptr, &mode, nullptr, CDS_RESET, nullptr);
}

// The nodes go first, while the context still exists, so that the textures they give up can be
// deleted in GL. The inner block ends the lock before the object that holds the mutex is deleted.
// No member may be used after this call.
void ZanUIDisplay::destroy()
{
    {
        std::lock_guard lock(m_textureLock);
        // The sprites release their textures, which queues their names.
        if (ZanUINode* root = std::exchange(m_root, nullptr)) root->release();
        // GL calls count only for the context current on this thread. Without it the names are
        // just dropped, and the textures go with the context.
        if (m_eglContext != EGL_NO_CONTEXT && eglGetCurrentContext() == m_eglContext) deleteQueuedNames();
        m_namesToDelete.clear();
        m_pendingUploads.clear();
    }
    destroyEglObjects();
    m_deviceContext.reset();
    setForcedLandscape(false);
    m_imagingFactory.reset();
    delete this;
}

// Does nothing if createEglObjects never got a display, and nothing on a second call. The context
// is detached before it is destroyed, because EGL puts off destroying a surface or context that is
// still current.
void ZanUIDisplay::destroyEglObjects()
{
    if (!m_eglInitialised) return;
    if (m_eglContext != EGL_NO_CONTEXT && eglGetCurrentContext() == m_eglContext) glFinish();
    eglMakeCurrent(m_eglDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (m_eglSurface != EGL_NO_SURFACE) eglDestroySurface(m_eglDisplay, m_eglSurface);
    if (m_eglContext != EGL_NO_CONTEXT) eglDestroyContext(m_eglDisplay, m_eglContext);
    eglTerminate(m_eglDisplay);
    eglReleaseThread();
    m_eglSurface = EGL_NO_SURFACE;
    m_eglContext = EGL_NO_CONTEXT;
    m_eglDisplay = EGL_NO_DISPLAY;
    m_eglInitialised = false;
    // The bindings noted for the old context mean nothing any more; setGlState starts the count
    // again for a new one.
    TextureUnits::reset(0);
}

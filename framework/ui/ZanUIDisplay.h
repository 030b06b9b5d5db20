// The GL ES context of the main window and everything tied to it: the EGL surface, the projection that puts the
// origin at the window's centre with y growing downwards (one unit a pixel), the scene graph's root, the 13
// layer lists a frame is drawn through, the orientation with its listeners, and the textures.
//
// GL belongs to the UI thread: init, flushPending, renderFrame, uploadTextures and destroy run there. Textures may
// be made and released on any thread; their pixels wait under the texture lock until the next frame uploads them.
// The orientation is checked from the main thread and applied by the UI thread under the orientation lock.
#pragma once

#include "framework/ui/IZanOrientationChangeLisener.h"
#include "framework/ui/ZanUINode.h"
#include "framework/ui/ZanUITexture.h"

#include <EGL/egl.h>
#include <atomic>
#include <memory>
#include <mutex>
#include <platform/com.h>
#include <platform/comptr.h>
#include <platform/gl.h>
#include <platform/imaging.h>
#include <vector>

struct TextureSizing;

class ZanUIDisplay {
public:
    // Texture flags, chosen by whoever makes a texture.
    static constexpr UINT kTextureRepeat = 4; // wrap REPEAT, else CLAMP_TO_EDGE
    static constexpr UINT kTextureNearest = 8; // filter NEAREST, else LINEAR
    static constexpr UINT kTextureDecal = 16; // texture function DECAL while uploading, else MODULATE

    // Size modes of createTextureFromStream.
    static constexpr UINT kSizeExact = 0;
    static constexpr UINT kSizeKeepAspect = 1;

    // The longest side a decoded image keeps.
    static constexpr UINT kLargestImageSide = 512;

    ZanUIDisplay();
    ZanUIDisplay(const ZanUIDisplay&) = delete;
    ZanUIDisplay& operator=(const ZanUIDisplay&) = delete;

    // The imaging factory, EGL, the GL state and the root node; E_FAIL for a window or EGL failure, the
    // factory's own error, E_OUTOFMEMORY. A failed display is left for destroy.
    HRESULT init(HWND window);
    // Viewport and projection from the window's rectangle; a surface that no longer fits is made again first.
    void setProjection();
    // Main thread: re-reads the screen's orientation; a change (or force) is applied at the next frame.
    void checkOrientation(bool force);
    // Puts the window between the status strip and the soft-key strip; that frame is not drawn.
    void placeWindow();
    // Main thread: the window is placed again at the next frame (a system setting changed).
    void requestWindowPlacement() { m_windowPlacementPending = true; }
    // Start of a frame: uploads, layer lists rebuilt from the root (and listed when `velmora-device scene` asks),
    // uploads again.
    void flushPending();
    // The orientation change, if one is pending, then the drawing of the layer lists and the swap.
    void renderFrame();
    // Deletes the names of released textures and uploads every pending one.
    void uploadTextures();
    // Once each; listeners are not owned and stay registered.
    void addOrientationListener(IZanOrientationChangeLisener* listener);

    // Decodes an image into an RGB 5-6-5 texture (with an 8-bit alpha texture when the image has translucent
    // pixels): at its own size, or at the requested size (kSizeExact, or kSizeKeepAspect fitting the longer
    // side), at most kLargestImageSide a side. The imaging factory's error, E_FAIL for an unreadable bitmap,
    // E_OUTOFMEMORY; nothing is queued then.
    HRESULT createTextureFromStream(
        IStream* stream, UINT flags, ZanUITexture** texture, UINT width, UINT height, UINT sizeMode);
    // A bottom-up 16-bit bitmap in the RGBA 5-5-5-1 layout whose rows hold an even number of pixels; the caller
    // keeps its pixels.
    HRESULT createTextureFromDib(const void* pixels, UINT width, UINT height, ZanUITexture** texture);
    // Ready power-of-two buffers (allocated with new[]; alpha may be null) for content of the given size; they
    // pass to the display on success and stay with the caller otherwise.
    HRESULT createTextureFromRgb565(UINT width, UINT height, UINT textureWidth, UINT textureHeight, WORD* colour,
        BYTE* alpha, ZanUITexture** texture);
    // Any thread: a pending upload of the texture is dropped, or its names are deleted at the next upload.
    void releaseTexture(ZanUITexture* texture);
    // Turns the screen to 270 degrees while on, and back to 0 degrees when turned off (unless the slide keyboard
    // setting keeps it).
    void setForcedLandscape(bool on);
    // Tears everything down and deletes the display (UI thread).
    void destroy();

    ZanUINode* getRoot() const { return m_root; }
    // The decoder of every image; null before init. Stretch templates cut their images from its bitmaps.
    IImagingFactory* getImagingFactory() const { return m_imagingFactory.get(); }
    bool isLandscape() const { return m_landscape; }
    // The window's size at the last projection.
    LONG getWidth() const { return m_width; }
    LONG getHeight() const { return m_height; }

    // Tests of layout and hit testing without GL give the window size directly.
    void setSizeForTest(LONG width, LONG height)
    {
        m_width = width;
        m_height = height;
    }

private:
    struct UploadRecord {
        ZanUITexture* texture = nullptr;
        std::unique_ptr<WORD[]> colour;
        std::unique_ptr<BYTE[]> alpha;
        UINT textureWidth = 0;
        UINT textureHeight = 0;
        UINT flags = 0;
        GLenum format = 0;
        GLenum type = 0;
    };

    ~ZanUIDisplay();

    HRESULT createEglObjects();
    void setGlState();
    bool makeSurfaceFit();
    // The visible nodes of this frame, for `velmora-device scene`.
    void answerSceneRequest();
    void applyOrientationChange();
    void drawLayers();
    void deleteQueuedNames();
    void upload(UploadRecord& record);
    static void setTextureParameters(UINT flags);
    // A texture of the size for the record, queued under the texture lock. E_OUTOFMEMORY leaves the buffers in
    // the record.
    HRESULT queueUpload(UploadRecord& record, const TextureSizing& size, ZanUITexture** texture);
    void rotateScreen(DWORD orientation);
    void destroyEglObjects();

    HWND m_window = nullptr;
    std::unique_ptr<velmora::platform::GlDeviceContext> m_deviceContext;
    std::atomic<bool> m_landscape { false };
    LONG m_width = 0;
    LONG m_height = 0;
    EGLDisplay m_eglDisplay = EGL_NO_DISPLAY;
    EGLConfig m_eglConfig = nullptr;
    EGLContext m_eglContext = EGL_NO_CONTEXT;
    EGLSurface m_eglSurface = EGL_NO_SURFACE;
    bool m_eglInitialised = false;
    bool m_orientationChangePending = true;
    ZanUINode* m_root = nullptr;
    ZanUINode::LayerLists m_layerLists {};
    velmora::platform::ComPtr<IImagingFactory> m_imagingFactory;
    std::vector<UploadRecord> m_pendingUploads;
    std::vector<GLuint> m_namesToDelete;
    // Recursive: releasing the tree under it releases textures, which take it again.
    std::recursive_mutex m_textureLock;
    bool m_skipFrame = false;
    std::atomic<bool> m_windowPlacementPending { true };
    // Recursive: a listener may register another.
    std::recursive_mutex m_orientationLock;
    int m_savedOrientation = 2;
    std::vector<IZanOrientationChangeLisener*> m_orientationListeners;
};

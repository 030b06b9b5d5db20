// A texture of the display: the GL names of its colour texture and of its optional 8-bit alpha texture, the
// content's size and where the content ends in the power-of-two texture. A composite has no pixels of its own:
// its tile table places other textures (its pieces) over its width and height, and sprites draw it tile by tile.
//
// Any thread may make a texture and release it; its pixels wait in the display's queue and reach GL on the UI
// thread at the start of the next frame. Until then its names are 0 and sprites skip it.
#pragma once

#include <GLES/gl.h>
#include <memory>
#include <platform/types.h>
#include <string>

class ZanUIDisplay;
class ZanUITexture;

struct ZanUITextureTile {
    // May be null: a fully transparent piece has no texture.
    ZanUITexture* texture = nullptr;
    LONG x = 0;
    LONG y = 0;
    LONG width = 0;
    LONG height = 0;
};

class ZanUITexture {
public:
    static constexpr int kColour = 0;
    static constexpr int kAlpha = 1;

    explicit ZanUITexture(ZanUIDisplay* display);
    ZanUITexture(const ZanUITexture&) = delete;
    ZanUITexture& operator=(const ZanUITexture&) = delete;

    // UI thread: enables texturing on the selected unit and binds the colour or alpha name; false, doing
    // nothing, when that name is 0.
    bool bind(int which);
    void unbind();
    // Null when the index is out of range.
    const ZanUITextureTile* getTile(int index) const;
    // Releases the texture for good (any thread): a pending upload is dropped, uploaded names are deleted at the
    // next frame, and the record is deleted. A composite's pieces belong to whoever made them.
    void release();

    ZanUIDisplay* getDisplay() const { return m_display; }
    GLuint getColourName() const { return m_colourName; }
    GLuint getAlphaName() const { return m_alphaName; }
    UINT getWidth() const { return m_width; }
    UINT getHeight() const { return m_height; }
    // 16.16: the content's far corner in texture coordinates.
    LONG getExtentU() const { return m_extentU; }
    LONG getExtentV() const { return m_extentV; }
    int getTileCount() const { return m_tileCount; }

    // The content's size in pixels and its extents (16.16).
    void setContent(UINT width, UINT height, LONG extentU, LONG extentV);
    // Makes the texture a composite of these tiles; the table is owned from here on.
    void setTiles(std::unique_ptr<ZanUITextureTile[]> tiles, int count);
    // The image the texture shows, as the screens name it; for `velmora-device scene`.
    void setImageName(std::wstring name) { m_imageName = std::move(name); }
    const std::wstring& getImageName() const { return m_imageName; }

private:
    friend class ZanUIDisplay;
    // Through release only.
    ~ZanUITexture();

    ZanUIDisplay* m_display;
    GLuint m_colourName = 0;
    GLuint m_alphaName = 0;
    UINT m_width = 0;
    UINT m_height = 0;
    LONG m_extentU = 0;
    LONG m_extentV = 0;
    int m_tileCount = 0;
    std::unique_ptr<ZanUITextureTile[]> m_tiles;
    std::wstring m_imageName;
};

/*
 * Holds what sprites need to draw a texture and leaves the GL names' deletion to the display,
 * which release tells before the object deletes itself.
 */
#include "framework/ui/ZanUITexture.h"

#include "framework/ui/TextureUnits.h"
#include "framework/ui/ZanUIDisplay.h"

ZanUITexture::ZanUITexture(ZanUIDisplay* display)
    : m_display(display)
{
}

ZanUITexture::~ZanUITexture() = default;

bool ZanUITexture::bind(int which)
{
    GLuint name = which == kAlpha ? m_alphaName : m_colourName;
    if (name == 0) return false;
    glEnable(GL_TEXTURE_2D);
    TextureUnits::bind(name);
    return true;
}

void ZanUITexture::unbind()
{
    glDisable(GL_TEXTURE_2D);
}

const ZanUITextureTile* ZanUITexture::getTile(int index) const
{
    if (index < 0 || index >= m_tileCount) return nullptr;
    return &m_tiles[static_cast<size_t>(index)];
}

void ZanUITexture::release()
{
    // The bound-name cache is the UI thread's: it forgets these names when the display deletes them.
    if (m_display) m_display->releaseTexture(this);
    // The display had to be told first, while the pointer was still valid; no caller may use it
    // after this.
    delete this;
}

void ZanUITexture::setContent(UINT width, UINT height, LONG extentU, LONG extentV)
{
    m_width = width;
    m_height = height;
    m_extentU = extentU;
    m_extentV = extentV;
}

void ZanUITexture::setTiles(std::unique_ptr<ZanUITextureTile[]> tiles, int count)
{
    m_tiles = std::move(tiles);
    // Without a table the count becomes 0 whatever was passed, so getTile never indexes a null
    // array.
    m_tileCount = m_tiles ? count : 0;
}

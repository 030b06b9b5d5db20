/*
 * Draws a node as a quad with a colour per corner and any number of textures laid over each other.
 * draw places the quad from size and alignment, then picks a path: tile by tile for a composite
 * texture, directly for a plain one, over several texture units for layers or separate alpha
 * textures, or colour alone if that is allowed. All paths end in drawQuad and switch off the
 * client arrays they enabled, so the next node starts from the same state. Setters only store
 * values and ask for a redraw.
 */
#include "framework/ui/ZanUINodeSprite.h"

#include "framework/ui/FixedPoint.h"
#include "framework/ui/RedrawFlag.h"
#include "framework/ui/TextureUnits.h"
#include "framework/ui/ZanUITexture.h"

#include <algorithm>
#include <platform/gl.h>

namespace {

// The four vertices, top-left, top-right, bottom-right, bottom-left, as one triangle strip.
constexpr GLubyte kVertexCount = 4;
// The strip's triangles are top-right, bottom-right, top-left and bottom-right, top-left,
// bottom-left; together they cover the quad along a shared diagonal.
constexpr GLushort kStripOrder[kVertexCount] = { 1, 2, 0, 3 };

constexpr int kTopLeftVertex = 0;
constexpr int kTopRightVertex = 1;
constexpr int kBottomRightVertex = 2;
constexpr int kBottomLeftVertex = 3;

// setCornerColour's corners name the bottom corners the other way round.
constexpr int kVertexOfCorner[] = { kTopLeftVertex, kTopRightVertex, kBottomLeftVertex, kBottomRightVertex };

// Holds the optional lock for a scope; a null pointer means no locking. It cannot be copied,
// because a copy would leave the section a second time.
class DrawLock {
public:
    explicit DrawLock(CRITICAL_SECTION* lock)
        : m_lock(lock)
    {
        if (m_lock) EnterCriticalSection(m_lock);
    }
    ~DrawLock()
    {
        if (m_lock) LeaveCriticalSection(m_lock);
    }
    DrawLock(const DrawLock&) = delete;
    DrawLock& operator=(const DrawLock&) = delete;

private:
    CRITICAL_SECTION* m_lock;
};

// A quad is packed as x, y, z per vertex, so the x of vertex 2 is element 6.
LONG& vertexX(std::array<LONG, 12>& quad, int vertex)
{
    return quad[static_cast<size_t>(vertex * 3)];
}

LONG& vertexY(std::array<LONG, 12>& quad, int vertex)
{
    return quad[static_cast<size_t>(vertex * 3 + 1)];
}

void setRectangle(std::array<LONG, 12>& quad, LONG left, LONG top, LONG right, LONG bottom)
{
    quad = { left, top, 0, right, top, 0, right, bottom, 0, left, bottom, 0 };
}

} // namespace

ZanUINodeSprite::ZanUINodeSprite(ZanUIDisplay* display, CRITICAL_SECTION* drawLock)
    : ZanUINode(display)
    , m_drawLock(drawLock)
{
    m_colours.fill(kFixedOne);
    m_texCoords = coordinatesOver(kFixedOne, kFixedOne, false, false);
    // A plain node starts without this flag, and update links only nodes that have it into a layer
    // list.
    setFlags(kFlagDrawable, false);
}

ZanUINodeSprite::~ZanUINodeSprite() = default;

void ZanUINodeSprite::release()
{
    // A texture in two layers is still released once.
    std::vector<ZanUITexture*> textures;
    for (const Layer& layer : m_layers) {
        if (std::find(textures.begin(), textures.end(), layer.texture) == textures.end())
            textures.push_back(layer.texture);
    }
    // The layers are emptied before any texture is released, so the sprite holds no pointer to a
    // released one. The base call at the end deletes the sprite.
    m_layers.clear();
    m_extraTexCoords.clear();
    for (ZanUITexture* texture : textures)
        texture->release();
    ZanUINode::release();
}

void ZanUINodeSprite::setCornerColours(LONG red, LONG green, LONG blue, LONG alpha)
{
    for (size_t vertex = 0; vertex < kVertexCount; ++vertex)
        std::copy_n(std::array<LONG, 4> { red, green, blue, alpha }.begin(), 4, m_colours.begin() + vertex * 4);
    setRedrawNeeded(true);
}

void ZanUINodeSprite::setAlpha(LONG alpha)
{
    bool changed = false;
    for (size_t vertex = 0; vertex < kVertexCount; ++vertex) {
        LONG& corner = m_colours[vertex * 4 + 3];
        // Accumulated over all four corners, since setCornerColour may have given them different
        // alphas; a call that changes none asks for no redraw.
        changed = changed || corner != alpha;
        corner = alpha;
    }
    if (changed) setRedrawNeeded(true);
}

LONG ZanUINodeSprite::getAlpha() const
{
    // Speaks for the top-left corner only; the others can differ after setCornerColour.
    return m_colours[kTopLeftVertex * 4 + 3];
}

void ZanUINodeSprite::setCornerColour(int corner, LONG red, LONG green, LONG blue, LONG alpha)
{
    if (corner < kTopLeft || corner > kBottomRight) return;
    // Corner 2 maps to vertex 3, whose four channels start at element 12.
    auto first = m_colours.begin() + kVertexOfCorner[corner] * 4;
    std::copy_n(std::array<LONG, 4> { red, green, blue, alpha }.begin(), 4, first);
    setRedrawNeeded(true);
}

void ZanUINodeSprite::setTexCoords(LONG left, LONG top, LONG right, LONG bottom)
{
    m_texCoords = { left, top, right, top, right, bottom, left, bottom };
    setRedrawNeeded(true);
}

void ZanUINodeSprite::setFlipH(bool flip)
{
    m_flipH = flip;
    setRedrawNeeded(true);
}

void ZanUINodeSprite::setFlipV(bool flip)
{
    m_flipV = flip;
    setRedrawNeeded(true);
}

void ZanUINodeSprite::setDrawUntextured(bool draw)
{
    m_drawUntextured = draw;
    setRedrawNeeded(true);
}

bool ZanUINodeSprite::setTexture(ZanUITexture* texture, GLint mode)
{
    // The former textures are forgotten here, not released.
    m_layers.clear();
    m_extraTexCoords.clear();
    if (texture) {
        // The flips go into the coordinates at this point, so for an untiled texture they have to
        // be set beforehand; tiles read the flags when drawn.
        m_texCoords = coordinatesOver(texture->getExtentU(), texture->getExtentV(), m_flipH, m_flipV);
        // A size set earlier is kept. If either side is 0, both are taken from the texture, its
        // pixels turned into 16.16.
        if (getWidth() == 0 || getHeight() == 0)
            ZanUINode::setSize(fixedFromInt(static_cast<LONG>(texture->getWidth())),
                fixedFromInt(static_cast<LONG>(texture->getHeight())));
        m_layers.push_back(Layer { texture, mode });
    }
    setRedrawNeeded(true);
    return true;
}

void ZanUINodeSprite::addLayer(ZanUITexture* texture, GLint mode)
{
    if (texture == nullptr) {
        setRedrawNeeded(true);
        return;
    }
    // The first layer goes through setTexture to get the sprite's main coordinates and default
    // size. This keeps m_extraTexCoords exactly one entry shorter than m_layers, which drawLayered
    // relies on.
    if (m_layers.empty()) {
        setTexture(texture, mode);
        return;
    }
    // Extra layers are laid over the quad unflipped, whatever the sprite's flags say.
    m_extraTexCoords.push_back(coordinatesOver(texture->getExtentU(), texture->getExtentV(), false, false));
    m_layers.push_back(Layer { texture, mode });
    setRedrawNeeded(true);
}

void ZanUINodeSprite::getTextureSize(UINT* width, UINT* height) const
{
    ZanUITexture* texture = getTexture(0);
    if (width) *width = texture ? texture->getWidth() : 0;
    if (height) *height = texture ? texture->getHeight() : 0;
}

ZanUITexture* ZanUINodeSprite::getTexture(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_layers.size())) return nullptr;
    return m_layers[static_cast<size_t>(index)].texture;
}

ZanUINodeSprite::TexCoords ZanUINodeSprite::coordinatesOver(LONG u, LONG v, bool flipH, bool flipV)
{
    // A flip exchanges the two ends: with u 0xC000 the left edge reads 0xC000 and the right edge
    // 0.
    LONG left = flipH ? u : 0;
    LONG right = flipH ? 0 : u;
    LONG top = flipV ? v : 0;
    LONG bottom = flipV ? 0 : v;
    return { left, top, right, top, right, bottom, left, bottom };
}

// Rebuilt for each draw, because size and alignment change in the base class without touching
// m_vertices. The on-screen scale is not included, as it is part of the world matrix: a centred
// width of 100 pixels runs from -50 to 50.
void ZanUINodeSprite::placeVertices()
{
    LONG width = getWidth();
    LONG height = getHeight();
    auto left = static_cast<LONG>(boxStart(getAlignment(), width, kAlignCentre, kAlignRight));
    auto top = static_cast<LONG>(boxStart(getAlignment(), height, kAlignMiddle, kAlignBottom));
    setRectangle(m_vertices, left, top, left + width, top + height);
}

void ZanUINodeSprite::draw()
{
    DrawLock lock(m_drawLock);
    placeVertices();
    glEnable(GL_DITHER);
    glEnableClientState(GL_COLOR_ARRAY);
    // The direct paths serve one texture without an alpha name. A second layer or a separate alpha
    // texture needs more texture units and goes to drawLayered.
    if (m_layers.size() == 1 && m_layers.front().texture->getAlphaName() == 0) {
        ZanUITexture* texture = m_layers.front().texture;
        if (texture->getTileCount() > 0)
            drawTiled(texture);
        else
            drawSingle(texture);
    } else if (!m_layers.empty()) {
        drawLayered();
    } else if (m_drawUntextured) {
        drawQuad(m_vertices, m_colours);
    }
    glDisableClientState(GL_COLOR_ARRAY);
    glDisable(GL_DITHER);
}

void ZanUINodeSprite::drawQuad(const Quad& vertices, const Colours& colours)
{
    // OpenGL reads client arrays only when the draw call runs, so both arrays must stay alive
    // until then.
    glVertexPointer(3, GL_FIXED, 0, vertices.data());
    glColorPointer(4, GL_FIXED, 0, colours.data());
    velmora::platform::GlDriverAllocations compiledDraws;
    glDrawElements(GL_TRIANGLE_STRIP, kVertexCount, GL_UNSIGNED_SHORT, kStripOrder);
}

void ZanUINodeSprite::drawSingle(ZanUITexture* texture)
{
    // Leaves before any state is enabled, so a failed bind draws nothing and has nothing to undo.
    if (!texture->bind(ZanUITexture::kColour)) return;
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FIXED, 0, m_texCoords.data());
    drawQuad(m_vertices, m_colours);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    texture->unbind();
}

void ZanUINodeSprite::drawLayered()
{
    GLuint units = 0;
    bool bound = false;
    // One unit for a layer's colour, the next for its alpha texture; the units run out before the layers can.
    auto useUnit = [&](ZanUITexture* texture, int which, GLint mode, const TexCoords& coordinates) {
        if (units >= TextureUnits::count()) return;
        // The unit is counted before the bind is tried, so the cleanup loop also covers a unit
        // whose bind failed.
        TextureUnits::select(units++);
        glTexEnvx(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, mode);
        if (!texture->bind(which)) return;
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FIXED, 0, coordinates.data());
        bound = true;
    };
    for (size_t index = 0; index < m_layers.size(); ++index) {
        const Layer& layer = m_layers[index];
        // Entry 0 of the extra coordinates belongs to the second layer.
        const TexCoords& coordinates = index == 0 ? m_texCoords : m_extraTexCoords[index - 1];
        useUnit(layer.texture, ZanUITexture::kColour, layer.mode, coordinates);
        if (layer.texture->getAlphaName() != 0) useUnit(layer.texture, ZanUITexture::kAlpha, layer.mode, coordinates);
    }
    if (bound) drawQuad(m_vertices, m_colours);
    // Counting down undoes each unit that was taken and leaves unit 0 selected, which the mode
    // reset below depends on.
    while (units > 0) {
        TextureUnits::select(--units);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glDisable(GL_TEXTURE_2D);
    }
    // drawSingle and drawTile set no mode of their own, so unit 0 must not keep a layer's mode.
    glTexEnvx(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, kModulate);
}

bool ZanUINodeSprite::cornersEqual() const
{
    for (size_t vertex = 1; vertex < kVertexCount; ++vertex) {
        if (!std::equal(m_colours.begin(), m_colours.begin() + 4, m_colours.begin() + vertex * 4)) return false;
    }
    return true;
}

void ZanUINodeSprite::interpolateColour(LONG fractionX, LONG fractionY, LONG* rgba) const
{
    const LONG* topLeft = &m_colours[kTopLeftVertex * 4];
    const LONG* topRight = &m_colours[kTopRightVertex * 4];
    const LONG* bottomLeft = &m_colours[kBottomLeftVertex * 4];
    for (int channel = 0; channel < 4; ++channel) {
        // Adds the change along the top edge and the change down the left edge: from 0 at top-left
        // to 1.0 at top-right and 0.5 at bottom-left, the middle gets 0.5 + 0.25 = 0.75.
        rgba[channel] = topLeft[channel] + fixedMultiply(topRight[channel] - topLeft[channel], fractionX)
            + fixedMultiply(bottomLeft[channel] - topLeft[channel], fractionY);
    }
}

void ZanUINodeSprite::drawTiled(ZanUITexture* composite)
{
    // Keeps the divisions below from dividing by zero.
    if (composite->getWidth() == 0 || composite->getHeight() == 0) return;
    // The 16.16 size of one composite pixel: a sprite 200 pixels wide over a 100-pixel composite
    // gives 0x20000.
    LONG scaleX = getWidth() / static_cast<LONG>(composite->getWidth());
    LONG scaleY = getHeight() / static_cast<LONG>(composite->getHeight());
    // Tiles are measured from the edge where the image begins, which is the right one when flipped
    // horizontally and the bottom one when flipped vertically.
    LONG referenceX = vertexX(m_vertices, m_flipH ? kTopRightVertex : kTopLeftVertex);
    LONG referenceY = vertexY(m_vertices, m_flipV ? kBottomLeftVertex : kTopLeftVertex);
    for (int index = 0; index < composite->getTileCount(); ++index) {
        const ZanUITextureTile* tile = composite->getTile(index);
        // A fully transparent piece has no texture, one not yet uploaded no name.
        if (tile->texture == nullptr || tile->texture->getColourName() == 0) continue;
        drawTile(*tile, referenceX, referenceY, scaleX, scaleY);
    }
}

void ZanUINodeSprite::drawTile(const ZanUITextureTile& tile, LONG referenceX, LONG referenceY, LONG scaleX, LONG scaleY)
{
    LONG offsetX = tile.x * scaleX;
    LONG offsetY = tile.y * scaleY;
    // Flipped, a tile lies to the left of the reference: with the reference at 100, offset 0 and a
    // scaled width of 64 it spans 36 to 100.
    LONG left = m_flipH ? referenceX - offsetX - tile.width * scaleX : referenceX + offsetX;
    LONG top = m_flipV ? referenceY - offsetY - tile.height * scaleY : referenceY + offsetY;
    // The far edges are taken from the unrounded near ones, so these lines must stay ahead of the
    // rounding below. Adjoining tiles then round the same sum for their shared edge and meet
    // without a gap or overlap.
    LONG right = fixedRound(left + tile.width * scaleX);
    LONG bottom = fixedRound(top + tile.height * scaleY);
    left = fixedRound(left);
    top = fixedRound(top);
    Quad vertices;
    setRectangle(vertices, left, top, right, bottom);

    ZanUITexture& texture = *tile.texture;
    auto extent = [](LONG tileSize, UINT textureSize, LONG textureExtent) {
        // A tile that fills its texture uses the texture's own extent; otherwise only the tile's
        // share is shown, such as three quarters for 48 pixels of 64.
        if (static_cast<UINT>(tileSize) == textureSize) return textureExtent;
        return fixedRatio(tileSize, static_cast<LONG>(textureSize));
    };
    TexCoords coordinates = coordinatesOver(extent(tile.width, texture.getWidth(), texture.getExtentU()),
        extent(tile.height, texture.getHeight(), texture.getExtentV()), m_flipH, m_flipV);

    Colours colours = m_colours;
    if (!cornersEqual()) {
        // Over the sprite's own quad, so the shading runs across the tiles as it would over one quad.
        LONG quadLeft = vertexX(m_vertices, kTopLeftVertex);
        LONG quadTop = vertexY(m_vertices, kTopLeftVertex);
        for (int vertex = 0; vertex < kVertexCount; ++vertex) {
            // The vertex's place within the whole sprite: 50 pixels from the left of a 200-pixel
            // sprite is a quarter.
            LONG fractionX = fixedDivide(vertexX(vertices, vertex) - quadLeft, getWidth());
            LONG fractionY = fixedDivide(vertexY(vertices, vertex) - quadTop, getHeight());
            interpolateColour(fractionX, fractionY, &colours[static_cast<size_t>(vertex * 4)]);
        }
    }

    // The caller made sure the colour name exists.
    texture.bind(ZanUITexture::kColour);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FIXED, 0, coordinates.data());
    // The alpha texture needs a second unit; where there is only one, the tile is drawn with its
    // colour texture alone.
    bool withAlpha = texture.getAlphaName() != 0 && TextureUnits::count() > 1;
    if (withAlpha) {
        TextureUnits::select(1);
        texture.bind(ZanUITexture::kAlpha);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FIXED, 0, coordinates.data());
    }
    drawQuad(vertices, colours);
    // Unit 1 is still selected here, so its state is undone before going back to unit 0 for the
    // last two calls.
    if (withAlpha) {
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glDisable(GL_TEXTURE_2D);
        TextureUnits::select(0);
    }
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisable(GL_TEXTURE_2D);
}

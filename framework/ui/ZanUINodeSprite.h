// The node that draws: a quad with a colour per corner and up to several texture layers. One plain texture is
// drawn on unit 0; several layers, or a texture with a separate alpha texture, take one unit each; a composite
// texture is drawn tile by tile, every tile edge on a whole unit so that stretched composites show no seams.
//
// A sprite owns the textures of its layers when it is released. A component that shows a texture it does not own
// (a shared one) takes it out with setTexture(nullptr, ...) or another texture before the sprite goes.
#pragma once

#include "framework/ui/ZanUINode.h"

#include <GLES/gl.h>
#include <array>
#include <platform/kernel.h>
#include <vector>

class ZanUITexture;
struct ZanUITextureTile;

class ZanUINodeSprite : public ZanUINode {
public:
    // The texture function of every layer in this program.
    static constexpr GLint kModulate = GL_MODULATE;

    // Corners of setCornerColour.
    static constexpr int kTopLeft = 0;
    static constexpr int kTopRight = 1;
    static constexpr int kBottomLeft = 2;
    static constexpr int kBottomRight = 3;

    // The draw lock (not owned, may be null) is held for the whole of every draw; its owner holds it while it
    // replaces the sprite's texture from another thread.
    ZanUINodeSprite(ZanUIDisplay* display, CRITICAL_SECTION* drawLock);

    void draw() override;
    // Releases the layers' textures (each once), then the subtree and the sprite.
    void release() override;

    // Colour channels and alpha are 16.16, 1.0 full.
    void setCornerColours(LONG red, LONG green, LONG blue, LONG alpha);
    // Nothing happens, and no redraw is asked for, when all four corners have that alpha already.
    void setAlpha(LONG alpha);
    // The top-left corner's.
    LONG getAlpha() const;
    // One corner (kTopLeft ... kBottomRight); any other value changes nothing.
    void setCornerColour(int corner, LONG red, LONG green, LONG blue, LONG alpha);
    // The first layer's coordinates: left and right u, top and bottom v (16.16).
    void setTexCoords(LONG left, LONG top, LONG right, LONG bottom);
    // Four (u, v) pairs: top-left, top-right, bottom-right, bottom-left.
    const LONG* getTexCoords() const { return m_texCoords.data(); }
    // The flips take effect at the next setTexture and in tiled drawing.
    void setFlipH(bool flip);
    void setFlipV(bool flip);
    // Whether a sprite without any texture draws its quad in its corner colours.
    void setDrawUntextured(bool draw);
    // Replaces all layers (whose textures are not released) by this one; without a texture the sprite is left
    // without layers. A sprite with a side of 0 takes the texture's size. Returns true.
    bool setTexture(ZanUITexture* texture, GLint mode);
    // Adds a layer over the others, with coordinates over the texture's content (no flips).
    void addLayer(ZanUITexture* texture, GLint mode);
    // The first layer's texture in pixels; 0 x 0 without layers. Either pointer may be null.
    void getTextureSize(UINT* width, UINT* height) const;
    // Null when out of range.
    ZanUITexture* getTexture(int index) const;

protected:
    ~ZanUINodeSprite() override;

private:
    using Quad = std::array<LONG, 12>; // four (x, y, z)
    using Colours = std::array<LONG, 16>; // four RGBA
    using TexCoords = std::array<LONG, 8>; // four (u, v)

    struct Layer {
        ZanUITexture* texture;
        GLint mode;
    };

    void placeVertices();
    void drawSingle(ZanUITexture* texture);
    void drawLayered();
    void drawTiled(ZanUITexture* composite);
    void drawTile(const ZanUITextureTile& tile, LONG referenceX, LONG referenceY, LONG scaleX, LONG scaleY);
    bool cornersEqual() const;
    // The corner colours interpolated at a point given as fractions (16.16) of the quad's width and height.
    void interpolateColour(LONG fractionX, LONG fractionY, LONG* rgba) const;
    static void drawQuad(const Quad& vertices, const Colours& colours);
    static TexCoords coordinatesOver(LONG u, LONG v, bool flipH, bool flipV);

    Quad m_vertices {};
    Colours m_colours {};
    TexCoords m_texCoords {};
    std::vector<TexCoords> m_extraTexCoords;
    CRITICAL_SECTION* m_drawLock;
    std::vector<Layer> m_layers;
    bool m_flipH = false;
    bool m_flipV = false;
    bool m_drawUntextured = true;
};

// The one face the presentation writes the clock and the soft-key labels with: found through fontconfig by a
// fixed family name, so every machine with that font draws the same pixels, and rendered with FreeType.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include "present/Canvas.h"

#include <cstdint>
#include <memory>
#include <string_view>

namespace velmora::platform {

class FontFace {
public:
    // None when neither FreeType nor a usable font is there; the strips are then drawn without text.
    static std::unique_ptr<FontFace> openDefault();
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    // The advance of the text in pixels at the given size.
    LONG measure(std::wstring_view text, int pixelSize);
    // Draws the text with its left end at x and its baseline at y, clipped to the canvas.
    void draw(Canvas& canvas, std::wstring_view text, LONG x, LONG baseline, int pixelSize, std::uint32_t colour);
    // The text itself when it fits into width, else the longest start of it that fits with an ellipsis.
    std::wstring fitted(std::wstring_view text, int pixelSize, LONG width);

private:
    FontFace(FT_Library library, FT_Face face)
        : m_library(library)
        , m_face(face)
    {
    }
    bool setSize(int pixelSize);

    FT_Library m_library;
    FT_Face m_face;
    int m_pixelSize = 0;
};

} // namespace velmora::platform

/*
 * Finds a font file, opens it with FreeType and draws or measures text one glyph at a time. The
 * face holds one pixel size at a time, so measure() and draw() both go through setSize() first.
 * Their pens advance by the same rule, which lets fitted() use measure() to decide what draw()
 * will have room for.
 */
#include "present/FontFace.h"

#include <cstdio>
#include <fontconfig/fontconfig.h>
#include <string>

namespace velmora::platform {

namespace {

constexpr const char* s_family = "DejaVu Sans";
constexpr wchar_t s_ellipsis = L'\u2026';

struct PatternDeleter {
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
struct ConfigDeleter {
    void operator()(FcConfig* config) const { FcConfigDestroy(config); }
};
using PatternHandle = std::unique_ptr<FcPattern, PatternDeleter>;
using ConfigHandle = std::unique_ptr<FcConfig, ConfigDeleter>;

// The file of the family's regular face, or empty.
std::string fontFile()
{
    ConfigHandle config(FcInitLoadConfigAndFonts());
    if (!config) return {};
    PatternHandle pattern(FcNameParse(reinterpret_cast<const FcChar8*>(s_family)));
    if (!pattern) return {};
    // Both substitutions must come before FcFontMatch, which expects a completed pattern. It
    // returns the nearest face, so the file can belong to another family when this one is not
    // installed.
    FcConfigSubstitute(config.get(), pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    PatternHandle match(FcFontMatch(config.get(), pattern.get(), &result));
    FcChar8* file = nullptr;
    if (!match || FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch || file == nullptr) return {};
    // The name belongs to the match pattern, so it is copied into a string before the handles free
    // it.
    return reinterpret_cast<const char*>(file);
}

} // namespace

std::unique_ptr<FontFace> FontFace::openDefault()
{
    std::string file = fontFile();
    FT_Library library = nullptr;
    if (file.empty() || FT_Init_FreeType(&library) != 0) {
        std::fprintf(stderr, "velmora: no font for the device screen's texts (%s)\n", s_family);
        return nullptr;
    }
    FT_Face face = nullptr;
    if (FT_New_Face(library, file.c_str(), 0, &face) != 0) {
        std::fprintf(stderr, "velmora: cannot read the font %s\n", file.c_str());
        FT_Done_FreeType(library);
        return nullptr;
    }
    return std::unique_ptr<FontFace>(new FontFace(library, face));
}

// The face goes first, because closing the library also destroys the faces still open in it.
FontFace::~FontFace()
{
    FT_Done_Face(m_face);
    FT_Done_FreeType(m_library);
}

bool FontFace::setSize(int pixelSize)
{
    if (pixelSize == m_pixelSize) return true;
    if (FT_Set_Pixel_Sizes(m_face, 0, static_cast<FT_UInt>(pixelSize)) != 0) return false;
    // Remembered only after success, so a size that failed is tried again at the next call.
    m_pixelSize = pixelSize;
    return true;
}

LONG FontFace::measure(std::wstring_view text, int pixelSize)
{
    if (!setSize(pixelSize)) return 0;
    LONG advance = 0;
    for (wchar_t character : text) {
        if (FT_Load_Char(m_face, static_cast<FT_ULong>(character), FT_LOAD_DEFAULT) != 0) continue;
        // FreeType gives advances in 64ths of a pixel: 704 becomes 11. Characters that cannot be
        // loaded add no width.
        advance += static_cast<LONG>(m_face->glyph->advance.x >> 6);
    }
    return advance;
}

void FontFace::draw(Canvas& canvas, std::wstring_view text, LONG x, LONG baseline, int pixelSize, std::uint32_t colour)
{
    if (!setSize(pixelSize)) return;
    LONG pen = x;
    for (wchar_t character : text) {
        if (FT_Load_Char(m_face, static_cast<FT_ULong>(character), FT_LOAD_RENDER) != 0) continue;
        FT_GlyphSlot glyph = m_face->glyph;
        const FT_Bitmap& bitmap = glyph->bitmap;
        // In this mode each byte is one pixel's coverage, ready for blend(). Glyphs in other modes
        // are not drawn but still move the pen.
        if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
            LONG left = pen + glyph->bitmap_left;
            // bitmap_top counts upwards from the baseline while rows count downwards: baseline 20
            // and bitmap_top 9 start at row 11.
            LONG top = baseline - glyph->bitmap_top;
            for (unsigned row = 0; row < bitmap.rows; ++row) {
                // Rows lie pitch bytes apart, which can be more than the width because of padding.
                const unsigned char* coverage = bitmap.buffer + static_cast<long>(row) * bitmap.pitch;
                for (unsigned column = 0; column < bitmap.width; ++column)
                    canvas.blend(
                        left + static_cast<LONG>(column), top + static_cast<LONG>(row), colour, coverage[column]);
            }
        }
        pen += static_cast<LONG>(glyph->advance.x >> 6);
    }
}

std::wstring FontFace::fitted(std::wstring_view text, int pixelSize, LONG width)
{
    if (measure(text, pixelSize) <= width) return std::wstring(text);
    std::wstring shortened(text);
    // "Menu" is tried as "Men…", "Me…", "M…" and then "…" alone; if even that is too wide, the
    // result is empty.
    while (!shortened.empty()) {
        shortened.pop_back();
        std::wstring candidate = shortened + s_ellipsis;
        if (measure(candidate, pixelSize) <= width) return candidate;
    }
    return {};
}

} // namespace velmora::platform

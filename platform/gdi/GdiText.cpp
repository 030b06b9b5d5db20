// Fonts, measuring and drawing text: monochrome glyphs, whole-pixel advances, no kerning, the cell's top-left
// corner at the drawing position.
#include "gdi/GdiObjects.h"

#include <algorithm>
#include <cstdlib>
#include <platform/kernel.h>
#include <string>

using namespace velmora::platform::gdi;

namespace {

// The length is bounded by the array, because a name that fills it may have no terminator.
std::wstring faceName(const LOGFONTW& font)
{
    std::size_t length = 0;
    while (length < LF_FACESIZE && font.lfFaceName[length] != L'\0') ++length;
    return std::wstring(font.lfFaceName, length);
}

// The context's font face; the stock font's when its own has none.
std::shared_ptr<SizedFace> faceOf(const GdiDeviceContext& context)
{
    if (context.font && context.font->face) return context.font->face;
    return stockFont()->face;
}

// Clipping happens here: at() returns null outside the bitmap, so callers may pass coordinates off
// any edge.
void setPixel(GdiBitmap& bitmap, LONG x, LONG y, WORD pixel)
{
    if (WORD* target = bitmap.at(x, y)) *target = pixel;
}

// Right is exclusive and rows is a count, so a zero or negative extent draws nothing.
void fillRows(GdiBitmap& bitmap, LONG left, LONG right, LONG top, LONG rows, WORD pixel)
{
    for (LONG y = top; y < top + rows; ++y)
        for (LONG x = left; x < right; ++x) setPixel(bitmap, x, y, pixel);
}

} // namespace

HFONT CreateFontIndirectW(const LOGFONTW* logFont)
{
    if (logFont == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto font = std::make_shared<GdiFont>();
    font->logFont = *logFont;
    // A height of 0 asks for the default size; a negative one names the em height, taken here as the cell.
    font->cellHeight = logFont->lfHeight == 0 ? 16 : std::abs(logFont->lfHeight);
    // Weight is reduced to two steps: 600 opens the regular face, 700 and above the bold one.
    font->face = openFace(faceName(*logFont), logFont->lfWeight >= FW_BOLD, logFont->lfItalic != 0, font->cellHeight);
    if (!font->face) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    return static_cast<HFONT>(addObject(font));
}

// Adds up advances and records the running total after each character. With advances 7, 7, 7 and a
// maxExtent of 15 the extents are 7, 14, 21, fit is 2, and the size is still 21 wide, because
// measuring goes on past the limit.
BOOL GetTextExtentExPointW(HDC dc, LPCWSTR text, int count, int maxExtent, int* fit, int* extents, SIZE* size)
{
    auto context = findAs<GdiDeviceContext>(dc, GdiKind::DeviceContext);
    if (!context || count < 0 || (text == nullptr && count > 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The lock is held just long enough to take a reference to the face. Selecting another font
    // meanwhile does not disturb the measuring.
    std::shared_ptr<SizedFace> face;
    {
        std::lock_guard<std::mutex> guard(context->lock);
        face = faceOf(*context);
    }
    // Only a machine without the pinned font files has no face at all.
    if (!face) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    long total = 0;
    int fitting = 0;
    for (int i = 0; i < count; ++i) {
        total += face->advance(static_cast<char32_t>(text[i]));
        if (extents != nullptr) extents[i] = static_cast<int>(std::min<long>(total, 0x7FFFFFFF));
        // Comparing with i counts an unbroken run from the start: once one character fails to fit,
        // no later one can be counted.
        if (total <= maxExtent && fitting == i) fitting = i + 1;
    }
    if (fit != nullptr) *fit = fitting;
    if (size != nullptr) {
        size->cx = static_cast<LONG>(std::min<long>(total, 0x7FFFFFFF));
        // The height is one full cell whatever the text, so an empty string measures 0 wide but
        // still a line high.
        size->cy = face->ascent() + face->descent();
    }
    return TRUE;
}

BOOL GetTextExtentPoint32W(HDC dc, LPCWSTR text, int count, SIZE* size)
{
    // The limit of 0 affects only the fit count, which is not requested here.
    return GetTextExtentExPointW(dc, text, count, 0, nullptr, nullptr, size);
}

// Paints in layers: the background cell if opaque, then the glyphs, then underline and strike-out
// on top. Options, a clip rectangle or custom spacing are refused rather than ignored.
BOOL ExtTextOutW(HDC dc, int x, int y, UINT options, const RECT* clip, LPCWSTR text, UINT count, const int* spacing)
{
    auto context = findAs<GdiDeviceContext>(dc, GdiKind::DeviceContext);
    if (!context || options != 0 || clip != nullptr || spacing != nullptr || (text == nullptr && count > 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Held to the end, since the bitmap and the font settings are used through the context all the
    // way down.
    std::lock_guard<std::mutex> guard(context->lock);
    std::shared_ptr<SizedFace> face = faceOf(*context);
    if (!face || !context->bitmap) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    GdiBitmap& bitmap = *context->bitmap;
    WORD pixel = pixelOf(context->textColour);
    // With y 10, ascent 13 and descent 3, the baseline is 23 and the cell covers rows 10 to 25; a
    // glyph whose top is 9 starts at row 14.
    LONG baseline = y + face->ascent();
    LONG cell = face->ascent() + face->descent();
    LONG pen = x;
    if (context->backgroundMode == OPAQUE) {
        // The whole width is summed before any glyph is drawn. Filling cell by cell would wipe out
        // pixels that a glyph leaves over its neighbour's cell.
        long width = 0;
        for (UINT i = 0; i < count; ++i) width += face->advance(static_cast<char32_t>(text[i]));
        // The fill value is what pixelOf gives for white. The right edge is cut to the bitmap so
        // that long text does not loop over columns that cannot be seen.
        fillRows(bitmap, x, static_cast<LONG>(std::min<long>(x + width, bitmap.width)), y, cell, 0x7FFF);
    }
    for (UINT i = 0; i < count; ++i) {
        // Glyphs wholly outside the bitmap are skipped, so a long text far off the bitmap costs only advances.
        if (pen >= bitmap.width) break;
        auto glyph = face->glyph(static_cast<char32_t>(text[i]));
        LONG left = pen + glyph->left;
        LONG top = baseline - glyph->top;
        for (int row = 0; row < glyph->rows; ++row) {
            const std::uint8_t* source = glyph->pixels.data() + static_cast<std::size_t>(row) * glyph->width;
            for (int column = 0; column < glyph->width; ++column)
                if (source[column] != 0) setPixel(bitmap, left + column, top + row, pixel);
        }
        // Only the advance moves the pen; the glyph's left offset shifts its pixels and nothing
        // else.
        pen += glyph->advance;
    }
    // The lines run from x to wherever the pen stopped. If the loop broke off early, the pen is
    // already at or past the right edge, so they still reach it.
    const LOGFONTW* logFont = context->font ? &context->font->logFont : nullptr;
    if (logFont != nullptr && logFont->lfUnderline != 0)
        fillRows(bitmap, x, pen, baseline + face->underlinePosition(), face->underlineThickness(), pixel);
    if (logFont != nullptr && logFont->lfStrikeOut != 0)
        fillRows(bitmap, x, pen, baseline - face->strikeoutPosition(), face->strikeoutThickness(), pixel);
    return TRUE;
}

/*
 * Each function takes a zeroed buffer of the texture's size and copies the content into its top
 * left corner, so the padding needs no pass of its own. Content larger than the texture is cut at
 * the right and bottom. The caller owns the buffer returned and has to check it for null.
 */
#include "framework/ui/TexturePixels.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

constexpr BYTE kOpaque = 255;

template <typename Pixel> std::unique_ptr<Pixel[]> zeroedBuffer(UINT width, UINT height)
{
    // The trailing parentheses zero the pixels; without them the padding would be undefined.
    return std::unique_ptr<Pixel[]>(new (std::nothrow) Pixel[static_cast<size_t>(width) * height]());
}

bool usable(const BitmapData& bitmap)
{
    // A stride of zero or less is refused because rowOf steps forward through memory with an
    // unsigned offset.
    return bitmap.Width > 0 && bitmap.Height > 0 && bitmap.Stride > 0 && bitmap.Scan0 != nullptr;
}

const BYTE* rowOf(const BitmapData& bitmap, UINT row)
{
    return static_cast<const BYTE*>(bitmap.Scan0) + static_cast<size_t>(row) * static_cast<size_t>(bitmap.Stride);
}

} // namespace

namespace TexturePixels {

std::unique_ptr<WORD[]> colourOf(const BitmapData& bitmap, UINT textureWidth, UINT textureHeight)
{
    if (!usable(bitmap)) return nullptr;
    std::unique_ptr<WORD[]> buffer = zeroedBuffer<WORD>(textureWidth, textureHeight);
    if (!buffer) return nullptr;
    UINT width = std::min(bitmap.Width, textureWidth);
    UINT height = std::min(bitmap.Height, textureHeight);
    for (UINT row = 0; row < height; ++row)
        std::memcpy(&buffer[static_cast<size_t>(row) * textureWidth], rowOf(bitmap, row), width * sizeof(WORD));
    return buffer;
}

// The flag is set before the checks, so it means something only when a buffer comes back. Just the
// copied pixels count towards it, not the zeros around them.
std::unique_ptr<BYTE[]> alphaOf(const BitmapData& bitmap, UINT textureWidth, UINT textureHeight, bool* opaque)
{
    *opaque = true;
    if (!usable(bitmap)) return nullptr;
    std::unique_ptr<BYTE[]> buffer = zeroedBuffer<BYTE>(textureWidth, textureHeight);
    if (!buffer) return nullptr;
    UINT width = std::min(bitmap.Width, textureWidth);
    UINT height = std::min(bitmap.Height, textureHeight);
    for (UINT row = 0; row < height; ++row) {
        const BYTE* source = rowOf(bitmap, row);
        BYTE* target = &buffer[static_cast<size_t>(row) * textureWidth];
        for (UINT column = 0; column < width; ++column) {
            std::uint32_t pixel;
            std::memcpy(&pixel, source + column * sizeof pixel, sizeof pixel);
            // Alpha is the top byte: 0x80FF0000 stores 0x80 and clears the flag for good.
            target[column] = static_cast<BYTE>(pixel >> 24);
            *opaque = *opaque && target[column] == kOpaque;
        }
    }
    return buffer;
}

std::unique_ptr<WORD[]> fromBottomUp(const void* pixels, UINT width, UINT height, UINT textureWidth, UINT textureHeight)
{
    if (pixels == nullptr || width == 0 || height == 0) return nullptr;
    std::unique_ptr<WORD[]> buffer = zeroedBuffer<WORD>(textureWidth, textureHeight);
    if (!buffer) return nullptr;
    // An odd width is followed by one pixel of fill.
    size_t sourceRow = (static_cast<size_t>(width) + 1) & ~size_t { 1 };
    const auto* source = static_cast<const WORD*>(pixels);
    UINT copied = std::min(width, textureWidth);
    for (UINT row = 0; row < std::min(height, textureHeight); ++row) {
        // Rows are read from the end: with width 5 and height 3 a source row takes 6 pixels, so
        // target row 0 starts at source pixel 12 and row 2 at pixel 0.
        const WORD* from = source + static_cast<size_t>(height - 1 - row) * sourceRow;
        std::memcpy(&buffer[static_cast<size_t>(row) * textureWidth], from, copied * sizeof(WORD));
    }
    return buffer;
}

} // namespace TexturePixels

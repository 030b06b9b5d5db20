// Pixels copied into power-of-two texture buffers: each content row followed by zeros to the row's end, zero rows
// below the content. Null when the source is unusable or the buffer cannot be had.
#pragma once

#include <memory>
#include <platform/imaging.h>

namespace TexturePixels {

// From a locked RGB 5-6-5 bitmap (top-down rows).
std::unique_ptr<WORD[]> colourOf(const BitmapData& bitmap, UINT textureWidth, UINT textureHeight);
// The alpha bytes of a locked 32-bit ARGB bitmap; *opaque tells whether every content pixel has alpha 255.
std::unique_ptr<BYTE[]> alphaOf(const BitmapData& bitmap, UINT textureWidth, UINT textureHeight, bool* opaque);
// A bottom-up 16-bit bitmap whose rows hold an even number of pixels; its last row becomes the first.
std::unique_ptr<WORD[]> fromBottomUp(
    const void* pixels, UINT width, UINT height, UINT textureWidth, UINT textureHeight);

} // namespace TexturePixels

// The size a decoded image gets as a texture: its content size (the requested size, at most 512 pixels a side)
// and the power-of-two texture around it, whose far corner the extents give.
#pragma once

#include <platform/types.h>

struct TextureSizing {
    UINT width = 0;
    UINT height = 0;
    UINT textureWidth = 0;
    UINT textureHeight = 0;
    LONG extentU = 0; // 16.16
    LONG extentV = 0;

    // sizeMode 0 takes the requested size as it is, 1 keeps the image's aspect fitting its longer side; other
    // modes, or a requested side of 0, keep the image's size. Every side is at least 1.
    static TextureSizing of(
        UINT imageWidth, UINT imageHeight, UINT requestedWidth, UINT requestedHeight, UINT sizeMode);
    // For content of a size that is already decided.
    static TextureSizing forContent(UINT width, UINT height);
    // For content in a texture of a size that is already decided.
    static TextureSizing inTexture(UINT width, UINT height, UINT textureWidth, UINT textureHeight);
    // The smallest power of two not below the value; 1 below 2.
    static UINT powerOfTwoAtLeast(UINT value);
};

// PNG and JPEG files made by the tests with libpng and libjpeg, from pictures described as functions.
#pragma once

#include <functional>
#include <platform/types.h>
#include <vector>

namespace velmora::test {

struct Rgba {
    BYTE red;
    BYTE green;
    BYTE blue;
    BYTE alpha;
};

struct Picture {
    UINT width;
    UINT height;
    std::function<Rgba(UINT x, UINT y)> pixel;
};

// Four colours, one per quadrant: top left, top right, bottom left, bottom right.
Picture quadrants(UINT width, UINT height, Rgba topLeft, Rgba topRight, Rgba bottomLeft, Rgba bottomRight);
// Pixels listed row by row.
Picture pixels(UINT width, UINT height, std::vector<Rgba> listed);

enum class PngKind {
    rgb,
    rgba,
    // Up to 256 colours, the alpha dropped.
    palette,
    // Up to 256 colours with their alpha in a transparency chunk.
    paletteWithTransparency,
    // The red channel as the grey level.
    grey,
    greyAlpha,
    // Each channel v written as v * 257.
    rgba16,
    interlacedRgba,
};
std::vector<BYTE> writePng(const Picture& picture, PngKind kind);

// The signature and a header chunk claiming the size, nothing after it.
std::vector<BYTE> pngHeaderOnly(UINT width, UINT height);

enum class JpegKind {
    colour,
    progressive,
    // The red channel as the grey level.
    grey,
    // Inks stored inverted with the Adobe marker, as CMYK files usually are.
    cmyk,
    // Progressive in 570 scans: every coefficient of every component refined bit by bit.
    manyScans,
};
// The alpha is dropped; quality 95 with the library's default chroma subsampling.
std::vector<BYTE> writeJpeg(const Picture& picture, JpegKind kind);

// Rewrites the size in the frame header of a JPEG.
void patchJpegSize(std::vector<BYTE>& jpeg, UINT width, UINT height);

} // namespace velmora::test

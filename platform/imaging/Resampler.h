// Draws decoded pixels into a bitmap of another size and pixel format. An axis that shrinks is area-averaged,
// one that grows is interpolated linearly; colour is weighted by alpha, so the colour hidden under transparent
// pixels does not bleed into their neighbours, and it stays straight (not premultiplied) unless the target
// format premultiplies.
#pragma once

#include "imaging/RgbaPixels.h"
#include "platform/imaging.h"

namespace velmora::platform {

class Resampler {
public:
    static bool supports(PixelFormatID format);
    static UINT bytesPerPixel(PixelFormatID format);

    // The target holds height rows of width pixels, stride bytes apart.
    static void draw(
        const RgbaPixels& source, UINT width, UINT height, PixelFormatID format, BYTE* target, std::size_t stride);
};

} // namespace velmora::platform

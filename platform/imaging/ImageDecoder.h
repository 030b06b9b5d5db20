// Turns encoded bytes into a header and into pixels, choosing the codec by the data's signature.
#pragma once

#include "imaging/ImageHeader.h"
#include "imaging/RgbaPixels.h"

#include <span>

namespace velmora::platform {

class ImageDecoder {
public:
    static DecodeStatus readHeader(std::span<const BYTE> data, ImageHeader& header);
    // Pixels meant for a bitmap of width x height: a JPEG comes at the smallest DCT scale covering that size,
    // a PNG at its own size.
    static DecodeStatus decode(
        std::span<const BYTE> data, ImageCodec codec, UINT width, UINT height, RgbaPixels& pixels);
};

} // namespace velmora::platform

// What the header of an encoded image says, read before any pixel is decoded.
#pragma once

#include "platform/types.h"

namespace velmora::platform {

enum class ImageCodec { png, jpeg };

struct ImageHeader {
    ImageCodec codec = ImageCodec::png;
    UINT width = 0;
    UINT height = 0;
    bool hasAlpha = false;
    // One of the ImageFlagsColorSpace* flags of platform/imaging.h.
    UINT colourSpace = 0;
};

} // namespace velmora::platform

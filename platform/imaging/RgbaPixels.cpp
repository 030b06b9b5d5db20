/*
 * Sizes and allocates the pixel buffer, recording the dimensions only once the memory is held.
 */
#include "imaging/RgbaPixels.h"

#include "imaging/DecodeLimits.h"

#include <new>

namespace velmora::platform {

DecodeStatus RgbaPixels::allocate(UINT width, UINT height)
{
    // Widened before multiplying: 65536 by 65536 would wrap to 0 in 32 bits.
    std::uint64_t count = std::uint64_t { width } * height;
    if (count == 0) return DecodeStatus::damaged;
    if (count > maximumDecodedPixels) return DecodeStatus::tooLarge;
    m_bytes.reset(new (std::nothrow) BYTE[count * bytesPerPixel]);
    if (!m_bytes) return DecodeStatus::outOfMemory;
    m_width = width;
    m_height = height;
    return DecodeStatus::ok;
}

} // namespace velmora::platform

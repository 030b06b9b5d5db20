// Decoded pixels: 4 bytes each (red, green, blue, straight alpha), rows packed top-down.
#pragma once

#include "imaging/DecodeStatus.h"

#include <cstddef>
#include <memory>

namespace velmora::platform {

class RgbaPixels {
public:
    static constexpr std::size_t bytesPerPixel = 4;

    // Refuses sizes over the decoding budget before allocating; the pixels are left uninitialised.
    DecodeStatus allocate(UINT width, UINT height);

    UINT width() const { return m_width; }
    UINT height() const { return m_height; }
    std::size_t stride() const { return std::size_t { m_width } * bytesPerPixel; }
    BYTE* row(UINT y) { return m_bytes.get() + y * stride(); }
    const BYTE* row(UINT y) const { return m_bytes.get() + y * stride(); }

private:
    UINT m_width = 0;
    UINT m_height = 0;
    std::unique_ptr<BYTE[]> m_bytes;
};

} // namespace velmora::platform

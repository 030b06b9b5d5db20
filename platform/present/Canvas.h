// The device screen's pixels in memory, 0x00RRGGBB each, rows top to bottom. The presentation draws the strips
// into it, puts the main window's frame in, and shows or saves it.
#pragma once

#include "platform/types.h"

#include <cstdint>
#include <vector>

namespace velmora::platform {

class Canvas {
public:
    Canvas() = default;
    explicit Canvas(SIZE size);

    LONG width() const { return m_width; }
    LONG height() const { return m_height; }
    std::uint32_t pixel(LONG x, LONG y) const { return m_pixels[index(x, y)]; }
    const std::uint32_t* row(LONG y) const { return &m_pixels[index(0, y)]; }
    std::uint32_t* row(LONG y) { return &m_pixels[index(0, y)]; }

    // Both clip to the canvas.
    void fill(const RECT& area, std::uint32_t colour);
    // Mixes colour over the pixel with coverage 0 (nothing) to 255 (all colour).
    void blend(LONG x, LONG y, std::uint32_t colour, std::uint8_t coverage);

    // area clipped to the canvas.
    RECT clip(const RECT& area) const;

private:
    size_t index(LONG x, LONG y) const { return static_cast<size_t>(y) * static_cast<size_t>(m_width) + x; }

    LONG m_width = 0;
    LONG m_height = 0;
    std::vector<std::uint32_t> m_pixels;
};

} // namespace velmora::platform

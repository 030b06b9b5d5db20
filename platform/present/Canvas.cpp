/*
 * Holds the screen as one block of pixels and limits drawing to its bounds. Rectangles are cut by
 * clip() before filling, and single pixels are tested in blend(), because row() and index() check
 * nothing themselves.
 */
#include "present/Canvas.h"

#include <algorithm>

namespace velmora::platform {

namespace {

// Weighs each of the three colour channels by coverage; adding 127 rounds the division to the
// nearest value. From 100 to 200 at coverage 64: (19100 + 12800 + 127) / 255 = 125.
std::uint32_t mix(std::uint32_t below, std::uint32_t above, unsigned coverage)
{
    std::uint32_t result = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        unsigned from = (below >> shift) & 0xFFu;
        unsigned to = (above >> shift) & 0xFFu;
        unsigned channel = (from * (255u - coverage) + to * coverage + 127u) / 255u;
        result |= channel << shift;
    }
    return result;
}

} // namespace

Canvas::Canvas(SIZE size)
    : m_width(std::max<LONG>(size.cx, 0))
    , m_height(std::max<LONG>(size.cy, 0))
    , m_pixels(static_cast<size_t>(m_width) * static_cast<size_t>(m_height), 0)
{
}

RECT Canvas::clip(const RECT& area) const
{
    RECT clipped { std::max<LONG>(area.left, 0), std::max<LONG>(area.top, 0), std::min(area.right, m_width),
        std::min(area.bottom, m_height) };
    // An area wholly outside comes out empty, not inverted: on a width of 240, 300 to 400 becomes
    // 300 to 300.
    if (clipped.right < clipped.left) clipped.right = clipped.left;
    if (clipped.bottom < clipped.top) clipped.bottom = clipped.top;
    return clipped;
}

void Canvas::fill(const RECT& area, std::uint32_t colour)
{
    RECT clipped = clip(area);
    for (LONG y = clipped.top; y < clipped.bottom; ++y)
        std::fill(row(y) + clipped.left, row(y) + clipped.right, colour);
}

void Canvas::blend(LONG x, LONG y, std::uint32_t colour, std::uint8_t coverage)
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height || coverage == 0) return;
    std::uint32_t& target = m_pixels[index(x, y)];
    target = coverage == 255 ? colour : mix(target, colour, coverage);
}

} // namespace velmora::platform

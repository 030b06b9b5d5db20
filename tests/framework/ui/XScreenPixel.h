// A pixel of an X server's screen as the server shows it, read by a connection of the test's own.
#pragma once

#include <cstdint>
#include <string>

namespace velmora::test {

// 0xRRGGBB; 0 when the display cannot be opened.
std::uint32_t xScreenPixel(const std::string& displayName, int x, int y);

} // namespace velmora::test

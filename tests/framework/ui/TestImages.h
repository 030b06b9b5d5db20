// PNG files made in the test, with libpng.
#pragma once

#include <cstdint>
#include <functional>
#include <platform/com.h>
#include <string>

namespace velmora::test {

// An RGBA PNG whose pixel (x, y) is colour(x, y) as 0xAARRGGBB.
std::string pngOf(unsigned width, unsigned height, const std::function<std::uint32_t(unsigned, unsigned)>& colour);
// Only the start of an RGBA PNG of that size: its header, without any pixel data.
std::string pngHeaderOf(unsigned width, unsigned height);
// A stream over a copy of the bytes; the caller releases it.
IStream* streamOf(const std::string& bytes);

} // namespace velmora::test

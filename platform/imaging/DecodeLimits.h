// The budgets every decode keeps: images named by a URL come from the network, so nothing a file claims may
// make the decoder allocate without bound.
#pragma once

#include <cstddef>
#include <cstdint>

namespace velmora::platform {

// Decoded pixels at the scale chosen for a request, and the pixels of a requested bitmap.
inline constexpr std::uint64_t maximumDecodedPixels = 16u << 20;
// Encoded bytes read from a stream or file.
inline constexpr std::size_t maximumEncodedBytes = 64u << 20;
// The longest side of a PNG (libpng's own limit and ours); a row of that width stays small.
inline constexpr std::uint32_t maximumPngSide = 16384;
// libpng's buffer for one ancillary chunk, and the number of such chunks it keeps.
inline constexpr std::size_t maximumPngChunkBytes = 8u << 20;
inline constexpr std::uint32_t maximumPngCachedChunks = 1000;
// libjpeg's own memory: a progressive JPEG keeps the coefficients of the whole image at its full size.
inline constexpr long maximumJpegMemory = 128L << 20;
// A progressive JPEG can be made of endless tiny scans, each costing a pass over the image.
inline constexpr int maximumJpegScans = 500;

} // namespace velmora::platform

// A PNG file read back as 8-bit RGB, to look at the pixels of a screenshot.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace velmora::test {

struct PngImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;

    // None when the file is no PNG.
    static std::optional<PngImage> read(const std::filesystem::path& file);
    // 0xRRGGBB
    std::uint32_t pixel(int x, int y) const;
    // The brightest channel value in the area.
    int brightest(int left, int top, int right, int bottom) const;
};

} // namespace velmora::test

/*
 * Decodes a PNG file through libpng's simplified interface into packed RGB bytes and answers
 * questions about its pixels. The pixel lookup relies on the rows following each other without
 * padding, as read() lays them out.
 */
#include "PngImage.h"

#include <algorithm>
#include <png.h>

namespace velmora::test {

std::optional<PngImage> PngImage::read(const std::filesystem::path& file)
{
    png_image image {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str())) return std::nullopt;
    image.format = PNG_FORMAT_RGB;
    PngImage result;
    result.width = static_cast<int>(image.width);
    result.height = static_cast<int>(image.height);
    result.rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, result.rgb.data(), 0, nullptr)) {
        png_image_free(&image);
        return std::nullopt;
    }
    return result;
}

std::uint32_t PngImage::pixel(int x, int y) const
{
    // Three bytes per pixel: in an image 10 wide, (2, 1) starts at (1 * 10 + 2) * 3 = 36. The
    // coordinates are not checked and must lie inside the image.
    size_t at = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
    return std::uint32_t { rgb[at] } << 16 | std::uint32_t { rgb[at + 1] } << 8 | rgb[at + 2];
}

// right and bottom are exclusive; an empty area gives 0.
int PngImage::brightest(int left, int top, int right, int bottom) const
{
    int result = 0;
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            std::uint32_t value = pixel(x, y);
            result = std::max({ result, static_cast<int>(value >> 16), static_cast<int>((value >> 8) & 0xFF),
                static_cast<int>(value & 0xFF) });
        }
    }
    return result;
}

} // namespace velmora::test

/*
 * Builds PNG data in memory with libpng. Both makers go through the same steps (write struct, info
 * struct, error return point, output callback, header) and gather the output in one string;
 * pngHeaderOf stops before the first row. streamOf then wraps such bytes for code that reads an
 * IStream.
 */
#include "TestImages.h"

#include "framework/base/MemoryStream.h"

#include <cstring>
#include <png.h>
#include <vector>

namespace velmora::test {

namespace {

void appendBytes(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::string*>(png_get_io_ptr(png));
    out->append(reinterpret_cast<const char*>(data), length);
}

} // namespace

std::string pngOf(unsigned width, unsigned height, const std::function<std::uint32_t(unsigned, unsigned)>& colour)
{
    std::string bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<png_byte> row(static_cast<size_t>(width) * 4);
    // libpng reports an error by jumping back here with a nonzero value. The writing is then
    // skipped, the structs are still destroyed and the string keeps what was written so far. The
    // string and the row buffer are built before this point, so a jump cannot skip their
    // destructors.
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_set_write_fn(png, &bytes, appendBytes, nullptr);
        png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
            PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (unsigned y = 0; y < height; ++y) {
            for (unsigned x = 0; x < width; ++x) {
                std::uint32_t value = colour(x, y);
                // PNG wants the bytes in the order R, G, B, A, so 0xFF336699 is stored as 33 66 99
                // FF.
                row[x * 4] = static_cast<png_byte>(value >> 16);
                row[x * 4 + 1] = static_cast<png_byte>(value >> 8);
                row[x * 4 + 2] = static_cast<png_byte>(value);
                row[x * 4 + 3] = static_cast<png_byte>(value >> 24);
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
    }
    png_destroy_write_struct(&png, &info);
    return bytes;
}

std::string pngHeaderOf(unsigned width, unsigned height)
{
    std::string bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_set_write_fn(png, &bytes, appendBytes, nullptr);
        png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
            PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        // Writes the signature and the header chunk. As png_write_end is not called, no end chunk
        // follows.
        png_write_info(png, info);
    }
    png_destroy_write_struct(&png, &info);
    return bytes;
}

IStream* streamOf(const std::string& bytes)
{
    auto* copy = new BYTE[bytes.size()];
    std::memcpy(copy, bytes.data(), bytes.size());
    IStream* stream = nullptr;
    createMemoryStream(copy, static_cast<ULONG>(bytes.size()), &stream, true);
    return stream;
}

} // namespace velmora::test

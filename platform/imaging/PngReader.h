// One libpng read of a PNG held in memory. The read and info structures are freed on every way out, and
// libpng's errors jump back into the step that called libpng; those steps hold nothing with a destructor.
#pragma once

#include "imaging/ImageHeader.h"
#include "imaging/RgbaPixels.h"

#include <png.h>
#include <span>

namespace velmora::platform {

class PngReader {
public:
    explicit PngReader(std::span<const BYTE> data);
    ~PngReader();
    PngReader(const PngReader&) = delete;
    PngReader& operator=(const PngReader&) = delete;

    // Recognises the signature (and nothing else).
    static bool matches(std::span<const BYTE> data);

    // Reads up to the pixel data and sets up the conversion of every kind of PNG (palette, grey, 16-bit,
    // transparency, interlacing) to 8-bit RGBA.
    DecodeStatus readHeader(ImageHeader& header);
    // After readHeader: every pixel at the image's own size.
    DecodeStatus readPixels(RgbaPixels& pixels);

private:
    struct Input {
        const BYTE* data;
        std::size_t size;
        std::size_t position;
    };

    static void readInput(png_structp png, png_bytep target, std::size_t count);
    static void onError(png_structp png, png_const_charp message);
    static void onWarning(png_structp png, png_const_charp message);

    bool guardedReadInfo();
    bool guardedReadRows(BYTE* first, std::size_t stride, UINT height);

    Input m_input;
    png_structp m_png = nullptr;
    png_infop m_info = nullptr;
    int m_colourType = 0;
    bool m_transparency = false;
    int m_passes = 1;
};

} // namespace velmora::platform

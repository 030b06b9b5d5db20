/*
 * Converts a canvas to packed RGB rows and has libpng encode them straight to a file descriptor.
 * PngWriter::write owns the pixel buffer, the row pointers and the libpng structures, and encode
 * only borrows them, so they are released normally even after libpng has jumped out of an error.
 * Output reaches the descriptor through writeBytes, whose failure ends up as encode's false.
 */
#include "present/PngWriter.h"

#include <cerrno>
#include <csetjmp>
#include <png.h>
#include <unistd.h>
#include <vector>

namespace velmora::platform {

namespace {

struct Output {
    int descriptor = -1;
};

void writeBytes(png_structp png, png_bytep data, png_size_t length)
{
    auto* output = static_cast<Output*>(png_get_io_ptr(png));
    // A write may take only part of the data, so the rest is offered again. A result of 0 counts
    // as a failure, which keeps the loop from spinning; png_error does not return but jumps to the
    // setjmp in encode.
    while (length > 0) {
        ssize_t written = ::write(output->descriptor, data, length);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) png_error(png, "write failed");
        data += written;
        length -= static_cast<png_size_t>(written);
    }
}

// Given to libpng because a null flush function would select its default, which treats the I/O
// pointer as a FILE.
void flushNothing(png_structp) { }

// The write structures, freed on every way out.
class PngWrite {
public:
    PngWrite()
        : m_png(png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr))
    {
        if (m_png != nullptr) m_info = png_create_info_struct(m_png);
    }
    ~PngWrite() { png_destroy_write_struct(&m_png, m_info ? &m_info : nullptr); }
    PngWrite(const PngWrite&) = delete;
    PngWrite& operator=(const PngWrite&) = delete;

    bool valid() const { return m_png != nullptr && m_info != nullptr; }
    png_structp png() const { return m_png; }
    png_infop info() const { return m_info; }

private:
    png_structp m_png;
    png_infop m_info = nullptr;
};

// libpng reports errors by jumping back here, so nothing in this function needs a destructor.
bool encode(PngWrite& write, Output& output, const Canvas& canvas, std::vector<png_bytep>& rows)
{
    if (setjmp(png_jmpbuf(write.png()))) return false;
    png_set_write_fn(write.png(), &output, writeBytes, flushNothing);
    png_set_IHDR(write.png(), write.info(), static_cast<png_uint_32>(canvas.width()),
        static_cast<png_uint_32>(canvas.height()), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
        PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(write.png(), write.info());
    png_write_image(write.png(), rows.data());
    png_write_end(write.png(), nullptr);
    return true;
}

} // namespace

DWORD PngWriter::write(const Canvas& canvas, int descriptor)
{
    size_t width = static_cast<size_t>(canvas.width());
    // The row pointers point into this buffer, so it must not be resized before encode is done.
    std::vector<png_byte> bytes(width * 3 * static_cast<size_t>(canvas.height()));
    std::vector<png_bytep> rows(static_cast<size_t>(canvas.height()));
    for (LONG y = 0; y < canvas.height(); ++y) {
        png_bytep target = &bytes[static_cast<size_t>(y) * width * 3];
        rows[static_cast<size_t>(y)] = target;
        const std::uint32_t* source = canvas.row(y);
        for (size_t x = 0; x < width; ++x) {
            // The canvas pixel holds red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7:
            // 0x00123456 becomes the bytes 0x12, 0x34, 0x56.
            target[3 * x] = static_cast<png_byte>(source[x] >> 16);
            target[3 * x + 1] = static_cast<png_byte>(source[x] >> 8);
            target[3 * x + 2] = static_cast<png_byte>(source[x]);
        }
    }
    PngWrite write;
    if (!write.valid()) return ERROR_OUTOFMEMORY;
    Output output { descriptor };
    if (encode(write, output, canvas, rows)) return ERROR_SUCCESS;
    return ERROR_WRITE_FAULT;
}

} // namespace velmora::platform

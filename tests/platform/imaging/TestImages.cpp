/*
 * Turns a picture, given as a function from coordinates to a colour, into the bytes of a PNG or
 * JPEG file held in memory. For a PNG, all rows are laid out first, because the palette gathered
 * on the way has to be written ahead of the pixels; libpng then appends its output to a vector
 * through a callback. For a JPEG, rows are made and compressed one at a time into a buffer that
 * libjpeg allocates and a small owner frees. A libpng error comes back as false and becomes an
 * exception, while a libjpeg error goes to that library's standard handler, which ends the
 * process. Two further functions make files whose header claims a size that the pixel data need
 * not match.
 */
#include "TestImages.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>
#include <png.h>
#include <stdexcept>

namespace velmora::test {

namespace {

// libpng calls this once for each piece of output, in file order. The pointer it carries is the
// vector that encodePng gave to png_set_write_fn.
void appendBytes(png_structp png, png_bytep data, png_size_t length)
{
    auto* output = static_cast<std::vector<BYTE>*>(png_get_io_ptr(png));
    output->insert(output->end(), data, data + length);
}

// Memory needs no flushing, but a null callback would make libpng fall back to its own, which
// takes the output pointer for a FILE.
void flushNothing(png_structp) { }

int pngColourType(PngKind kind)
{
    switch (kind) {
    case PngKind::rgb:
        return PNG_COLOR_TYPE_RGB;
    case PngKind::palette:
    case PngKind::paletteWithTransparency:
        return PNG_COLOR_TYPE_PALETTE;
    case PngKind::grey:
        return PNG_COLOR_TYPE_GRAY;
    case PngKind::greyAlpha:
        return PNG_COLOR_TYPE_GRAY_ALPHA;
    // Covers rgba, rgba16 and interlacedRgba, which share a colour type; writePng passes their
    // depth and interlacing separately.
    default:
        return PNG_COLOR_TYPE_RGB_ALPHA;
    }
}

bool samePixel(const Rgba& first, const Rgba& second)
{
    return first.red == second.red && first.green == second.green && first.blue == second.blue
        && first.alpha == second.alpha;
}

// One row in the layout of the kind; palette kinds give indexes into colours, which grows as needed.
std::vector<BYTE> pngRow(const Picture& picture, UINT y, PngKind kind, std::vector<Rgba>& colours)
{
    std::vector<BYTE> row;
    for (UINT x = 0; x < picture.width; ++x) {
        Rgba pixel = picture.pixel(x, y);
        switch (kind) {
        case PngKind::rgb:
            row.insert(row.end(), { pixel.red, pixel.green, pixel.blue });
            break;
        case PngKind::palette:
        case PngKind::paletteWithTransparency: {
            // The alpha is dropped before the search, so colours that differ only in alpha share
            // an entry and encodePng finds no reason to write a transparency chunk.
            if (kind == PngKind::palette) pixel.alpha = 255;
            auto found = std::find_if(
                colours.begin(), colours.end(), [&](const Rgba& colour) { return samePixel(colour, pixel); });
            // Inserting may move the storage, so the iterator is taken anew from insert. Entries
            // stand in order of first appearance: red, blue, red gives the indexes 0, 1, 0.
            if (found == colours.end()) found = colours.insert(colours.end(), pixel);
            // Only indexes up to 255 fit. With more colours the value wraps, but writePng throws
            // before such rows are encoded.
            row.push_back(static_cast<BYTE>(found - colours.begin()));
            break;
        }
        case PngKind::grey:
            row.push_back(pixel.red);
            break;
        case PngKind::greyAlpha:
            row.insert(row.end(), { pixel.red, pixel.alpha });
            break;
        case PngKind::rgba16:
            for (BYTE channel : { pixel.red, pixel.green, pixel.blue, pixel.alpha }) {
                // PNG stores 16-bit samples high byte first; with both bytes equal, 0x80 becomes
                // 0x8080, which is 128 * 257.
                row.insert(row.end(), { channel, channel });
            }
            break;
        default:
            row.insert(row.end(), { pixel.red, pixel.green, pixel.blue, pixel.alpha });
        }
    }
    return row;
}

// Owns the pair of libpng structures. The order of the fields matters: info is created from png,
// so png has to be initialised first.
struct PngWriteStruct {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    ~PngWriteStruct() { png_destroy_write_struct(&png, &info); }
};

// libpng jumps back here on an error; the test images are made right, so that is a fault of the test.
bool encodePng(PngWriteStruct& write, std::vector<BYTE>& output, UINT width, UINT height, int colourType, int depth,
    bool interlaced, const std::vector<Rgba>& colours, std::vector<png_bytep>& rows)
{
    // Has to come before the other libpng calls, since an error in any of them jumps here. The
    // structures, output and rows belong to the caller, so the jump passes over no destructor of
    // this function.
    if (setjmp(png_jmpbuf(write.png))) return false;
    png_set_write_fn(write.png, &output, appendBytes, flushNothing);
    png_set_IHDR(write.png, write.info, width, height, depth, colourType,
        interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (colourType == PNG_COLOR_TYPE_PALETTE) {
        // 256 entries are the most a PNG palette holds; writePng refuses longer lists before
        // calling, which keeps the loop inside both arrays.
        png_color palette[256];
        png_byte transparency[256];
        for (std::size_t at = 0; at < colours.size(); ++at) {
            palette[at] = { colours[at].red, colours[at].green, colours[at].blue };
            transparency[at] = colours[at].alpha;
        }
        png_set_PLTE(write.png, write.info, palette, static_cast<int>(colours.size()));
        // One entry with an alpha below 255 is enough to write the alphas of all entries.
        bool translucent = std::any_of(colours.begin(), colours.end(), [](const Rgba& c) { return c.alpha != 255; });
        if (translucent) png_set_tRNS(write.png, write.info, transparency, static_cast<int>(colours.size()), nullptr);
    }
    // Header, palette and transparency must be set by now, as this writes them out ahead of the
    // pixels.
    png_write_info(write.png, write.info);
    // An empty list means that only the header is wanted: neither pixel data nor an end chunk
    // follows.
    if (!rows.empty()) {
        png_write_image(write.png, rows.data());
        png_write_end(write.png, nullptr);
    }
    return true;
}

// libjpeg keeps the addresses of error, buffer and size, so the object must stay where it was
// constructed.
struct JpegWriter {
    jpeg_compress_struct compress {};
    jpeg_error_mgr error {};
    unsigned char* buffer = nullptr;
    unsigned long size = 0;

    JpegWriter()
    {
        // The error manager goes in first because creating the compressor can already report an
        // error through it.
        compress.err = jpeg_std_error(&error);
        jpeg_create_compress(&compress);
        // Starting from a null buffer and size zero, libjpeg allocates the memory itself and
        // enlarges it as needed.
        jpeg_mem_dest(&compress, &buffer, &size);
    }
    ~JpegWriter()
    {
        // Destroying the compressor does not release the output buffer; that came from malloc and
        // is the caller's to free.
        jpeg_destroy_compress(&compress);
        std::free(buffer);
    }
};

std::vector<BYTE> jpegRow(const Picture& picture, UINT y, JpegKind kind)
{
    std::vector<BYTE> row;
    for (UINT x = 0; x < picture.width; ++x) {
        Rgba pixel = picture.pixel(x, y);
        if (kind == JpegKind::grey) {
            row.push_back(pixel.red);
        } else if (kind == JpegKind::cmyk) {
            // The largest channel serves as inverted black, and the other inks are scaled against
            // it. Red 200, green 100, blue 50 gives key 200 and inks 255, 127, 63; multiplying by
            // 200 / 255 leads back to about the same colour. Black has key 0, where the inks
            // become 255 instead of dividing by zero.
            unsigned int key = std::max({ pixel.red, pixel.green, pixel.blue });
            auto ink = [key](unsigned int value) { return static_cast<BYTE>(key ? value * 255 / key : 255); };
            row.insert(row.end(), { ink(pixel.red), ink(pixel.green), ink(pixel.blue), static_cast<BYTE>(key) });
        } else {
            row.insert(row.end(), { pixel.red, pixel.green, pixel.blue });
        }
    }
    return row;
}

// The scan script for three components: 3 scans for the DC coefficients and 3 * 63 * 3 = 567 for
// the others, 570 together.
std::vector<jpeg_scan_info> bitByBitScans()
{
    std::vector<jpeg_scan_info> scans;
    for (int low : { 2, 1, 0 }) {
        // A first pass has high 0, and a refinement names the bit position where the pass before
        // it stopped: the pairs of high and low are 0 and 2, 2 and 1, 1 and 0.
        int high = low == 2 ? 0 : low + 1;
        // DC scans may interleave all components; progressive AC scans may hold just one, hence
        // the separate loops below. The DC scans come first, as a component's AC scans need its DC
        // scan before them.
        scans.push_back({ 3, { 0, 1, 2, 0 }, 0, 0, high, low });
    }
    for (int component = 0; component < 3; ++component) {
        for (int coefficient = 1; coefficient < DCTSIZE2; ++coefficient) {
            for (int low : { 2, 1, 0 }) {
                int high = low == 2 ? 0 : low + 1;
                scans.push_back({ 1, { component, 0, 0, 0 }, coefficient, coefficient, high, low });
            }
        }
    }
    return scans;
}

} // namespace

Picture quadrants(UINT width, UINT height, Rgba topLeft, Rgba topRight, Rgba bottomLeft, Rgba bottomRight)
{
    // The colours and sizes are captured by value, so the picture outlives this call. With an odd
    // size the middle belongs to the right or bottom: at width 5, columns 0 and 1 are left, 2 to 4
    // right.
    return { width, height, [=](UINT x, UINT y) {
                bool right = x >= width / 2;
                if (y < height / 2) return right ? topRight : topLeft;
                return right ? bottomRight : bottomLeft;
            } };
}

Picture pixels(UINT width, UINT height, std::vector<Rgba> listed)
{
    // at() throws when the list is shorter than the picture's area.
    return { width, height, [=](UINT x, UINT y) { return listed.at(y * width + x); } };
}

std::vector<BYTE> writePng(const Picture& picture, PngKind kind)
{
    std::vector<Rgba> colours;
    std::vector<std::vector<BYTE>> rowBytes;
    std::vector<png_bytep> rows;
    for (UINT y = 0; y < picture.height; ++y)
        rowBytes.push_back(pngRow(picture, y, kind, colours));
    // The pointers are taken once rowBytes is complete, and it stays unchanged until the encoding
    // is over.
    for (auto& row : rowBytes)
        rows.push_back(row.data());
    // Only palette kinds fill the list; for the others it is empty and passes.
    if (colours.size() > 256) throw std::logic_error("too many colours for a palette");
    PngWriteStruct write;
    std::vector<BYTE> output;
    int depth = kind == PngKind::rgba16 ? 16 : 8;
    if (!encodePng(write, output, picture.width, picture.height, pngColourType(kind), depth,
            kind == PngKind::interlacedRgba, colours, rows)) {
        throw std::runtime_error("libpng could not write the test image");
    }
    return output;
}

std::vector<BYTE> pngHeaderOnly(UINT width, UINT height)
{
    PngWriteStruct write;
    std::vector<BYTE> output;
    std::vector<png_bytep> noRows;
    if (!encodePng(write, output, width, height, PNG_COLOR_TYPE_RGB_ALPHA, 8, false, {}, noRows)) {
        throw std::runtime_error("libpng could not write the test header");
    }
    return output;
}

std::vector<BYTE> writeJpeg(const Picture& picture, JpegKind kind)
{
    JpegWriter writer;
    jpeg_compress_struct& compress = writer.compress;
    compress.image_width = picture.width;
    compress.image_height = picture.height;
    // Components and colour space must be set before jpeg_set_defaults, which derives the file's
    // colour space and sampling from them.
    compress.input_components = kind == JpegKind::grey ? 1 : kind == JpegKind::cmyk ? 4 : 3;
    compress.in_color_space = kind == JpegKind::grey ? JCS_GRAYSCALE : kind == JpegKind::cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&compress);
    jpeg_set_quality(&compress, 95, TRUE);
    if (kind == JpegKind::progressive) jpeg_simple_progression(&compress);
    // Declared outside the condition because the compressor keeps a pointer to the script until it
    // has finished.
    std::vector<jpeg_scan_info> scans = bitByBitScans();
    if (kind == JpegKind::manyScans) {
        compress.scan_info = scans.data();
        compress.num_scans = static_cast<int>(scans.size());
    }
    jpeg_start_compress(&compress, TRUE);
    for (UINT y = 0; y < picture.height; ++y) {
        std::vector<BYTE> row = jpegRow(picture, y, kind);
        JSAMPROW pointer = row.data();
        jpeg_write_scanlines(&compress, &pointer, 1);
    }
    // Finishing writes out the remaining data and stores the final address and length in the
    // writer, so the copy below has to come after it.
    jpeg_finish_compress(&compress);
    return std::vector<BYTE>(writer.buffer, writer.buffer + writer.size);
}

void patchJpegSize(std::vector<BYTE>& jpeg, UINT width, UINT height)
{
    // Starts behind the two-byte start marker and looks for a baseline (FF C0) or progressive (FF
    // C2) frame header. The bound keeps all bytes written below inside the vector.
    for (std::size_t at = 2; at + 9 < jpeg.size(); ++at) {
        if (jpeg[at] != 0xFF || (jpeg[at + 1] != 0xC0 && jpeg[at + 1] != 0xC2)) continue;
        // The marker, a two-byte length and a precision byte come before the height, then the
        // width, both 16 bits with the high byte first. A width of 4000 is written as 0F A0; bits
        // above the sixteenth are lost.
        jpeg[at + 5] = static_cast<BYTE>(height >> 8);
        jpeg[at + 6] = static_cast<BYTE>(height);
        jpeg[at + 7] = static_cast<BYTE>(width >> 8);
        jpeg[at + 8] = static_cast<BYTE>(width);
        return;
    }
    throw std::logic_error("no frame header in the JPEG");
}

} // namespace velmora::test

#include "imaging/PngReader.h"

#include "imaging/DecodeLimits.h"
#include "platform/imaging.h"

#include <csetjmp>
#include <cstring>

namespace velmora::platform {

namespace {

constexpr std::size_t signatureSize = 8;
// The signature, the first chunk's length and type, then its width and height.
constexpr std::size_t headerChunkEnd = 24;

std::uint32_t bigEndian(const BYTE* bytes)
{
    return std::uint32_t { bytes[0] } << 24 | std::uint32_t { bytes[1] } << 16 | std::uint32_t { bytes[2] } << 8
        | bytes[3];
}

// The size the header chunk claims, read before libpng sees it, so an oversized image is told apart from a
// damaged one. Data too short for it is left for libpng to refuse.
bool declaredTooLarge(std::span<const BYTE> data)
{
    if (data.size() < headerChunkEnd || std::memcmp(data.data() + 12, "IHDR", 4) != 0) return false;
    std::uint32_t width = bigEndian(data.data() + 16);
    std::uint32_t height = bigEndian(data.data() + 20);
    if (width > maximumPngSide || height > maximumPngSide) return true;
    return std::uint64_t { width } * height > maximumDecodedPixels;
}

} // namespace

PngReader::PngReader(std::span<const BYTE> data)
    : m_input { data.data(), data.size(), 0 }
    , m_png(png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, onError, onWarning))
{
    if (m_png) m_info = png_create_info_struct(m_png);
}

PngReader::~PngReader()
{
    if (m_png) png_destroy_read_struct(&m_png, m_info ? &m_info : nullptr, nullptr);
}

bool PngReader::matches(std::span<const BYTE> data)
{
    return data.size() >= signatureSize && png_sig_cmp(data.data(), 0, signatureSize) == 0;
}

void PngReader::readInput(png_structp png, png_bytep target, std::size_t count)
{
    auto* input = static_cast<Input*>(png_get_io_ptr(png));
    if (count > input->size - input->position) png_error(png, "truncated");
    std::memcpy(target, input->data + input->position, count);
    input->position += count;
}

void PngReader::onError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void PngReader::onWarning(png_structp, png_const_charp) { }

DecodeStatus PngReader::readHeader(ImageHeader& header)
{
    if (!m_png || !m_info) return DecodeStatus::outOfMemory;
    if (declaredTooLarge({ m_input.data, m_input.size })) return DecodeStatus::tooLarge;
    if (!guardedReadInfo()) return DecodeStatus::damaged;
    if (png_get_rowbytes(m_png, m_info) != std::size_t { png_get_image_width(m_png, m_info) } * 4) {
        return DecodeStatus::damaged;
    }
    header.codec = ImageCodec::png;
    header.width = png_get_image_width(m_png, m_info);
    header.height = png_get_image_height(m_png, m_info);
    header.hasAlpha = (m_colourType & PNG_COLOR_MASK_ALPHA) || m_transparency;
    header.colourSpace = (m_colourType & PNG_COLOR_MASK_COLOR) ? ImageFlagsColorSpaceRGB : ImageFlagsColorSpaceGRAY;
    return DecodeStatus::ok;
}

// libpng jumps back here on any error, from this frame's calls and from readInput.
bool PngReader::guardedReadInfo()
{
    if (setjmp(png_jmpbuf(m_png))) return false;
    png_set_read_fn(m_png, &m_input, readInput);
    png_set_user_limits(m_png, maximumPngSide, maximumPngSide);
    png_set_chunk_malloc_max(m_png, maximumPngChunkBytes);
    png_set_chunk_cache_max(m_png, maximumPngCachedChunks);
    png_read_info(m_png, m_info);

    // The stored kind, before the conversions below change what libpng reports.
    m_colourType = png_get_color_type(m_png, m_info);
    m_transparency = png_get_valid(m_png, m_info, PNG_INFO_tRNS) != 0;
    if (png_get_bit_depth(m_png, m_info) == 16) png_set_scale_16(m_png);
    if (m_colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(m_png);
    if (m_colourType == PNG_COLOR_TYPE_GRAY) png_set_expand_gray_1_2_4_to_8(m_png);
    if (m_transparency) png_set_tRNS_to_alpha(m_png);
    if (!(m_colourType & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(m_png);
    if (!(m_colourType & PNG_COLOR_MASK_ALPHA) && !m_transparency) png_set_add_alpha(m_png, 0xFF, PNG_FILLER_AFTER);
    m_passes = png_set_interlace_handling(m_png);
    png_read_update_info(m_png, m_info);
    return true;
}

DecodeStatus PngReader::readPixels(RgbaPixels& pixels)
{
    DecodeStatus status = pixels.allocate(png_get_image_width(m_png, m_info), png_get_image_height(m_png, m_info));
    if (status != DecodeStatus::ok) return status;
    return guardedReadRows(pixels.row(0), pixels.stride(), pixels.height()) ? DecodeStatus::ok : DecodeStatus::damaged;
}

// An interlaced image fills every row once per pass; the trailing chunks are never read.
bool PngReader::guardedReadRows(BYTE* first, std::size_t stride, UINT height)
{
    if (setjmp(png_jmpbuf(m_png))) return false;
    for (int pass = 0; pass < m_passes; ++pass) {
        for (UINT y = 0; y < height; ++y)
            png_read_row(m_png, first + y * stride, nullptr);
    }
    return true;
}

} // namespace velmora::platform

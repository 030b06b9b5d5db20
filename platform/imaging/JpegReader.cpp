/*
 * Decodes a JPEG through libjpeg. The constructor creates the decompressor and installs the
 * callbacks; readHeader comes next, and then readPixels picks a scale, starts the decompression
 * and reads the rows. libjpeg's fatal-error callback must not return, so each guarded step sets
 * its own jump point, onError jumps back to it, the step returns false, and failure turns the
 * recorded error into a status.
 */
#include "imaging/JpegReader.h"

#include "imaging/DecodeLimits.h"
#include "platform/imaging.h"

#include <jerror.h>

namespace velmora::platform {

namespace {

constexpr unsigned int largestDenominator = 8;

unsigned int scaledSide(unsigned int side, unsigned int denominator)
{
    // Rounds up, as libjpeg does for its scaled output: a side of 1001 at 1/8 gives 1008 / 8 =
    // 126.
    return (side + denominator - 1) / denominator;
}

UINT colourSpaceFlag(J_COLOR_SPACE space)
{
    switch (space) {
    case JCS_GRAYSCALE:
        return ImageFlagsColorSpaceGRAY;
    case JCS_RGB:
        return ImageFlagsColorSpaceRGB;
    case JCS_YCbCr:
        return ImageFlagsColorSpaceYCBCR;
    case JCS_CMYK:
        return ImageFlagsColorSpaceCMYK;
    case JCS_YCCK:
        return ImageFlagsColorSpaceYCCK;
    default:
        // Zero tells readHeader that the colour space is unsupported.
        return 0;
    }
}

// CMYK rows become RGBA in place. Files that carry the Adobe marker store the inks inverted, as the programs
// that write CMYK JPEGs do; the others store them plainly.
void convertCmykRow(BYTE* row, JDIMENSION width, bool inverted)
{
    for (JDIMENSION x = 0; x < width; ++x, row += 4) {
        unsigned int cyan = row[0], magenta = row[1], yellow = row[2], black = row[3];
        if (!inverted) {
            cyan = 255 - cyan;
            magenta = 255 - magenta;
            yellow = 255 - yellow;
            black = 255 - black;
        }
        // From here 255 means no ink, so each colour is the product of two brightnesses scaled
        // back to 0..255. Adding 127 rounds to nearest: 200 and 128 give 25727 / 255 = 100.
        row[0] = static_cast<BYTE>((cyan * black + 127) / 255);
        row[1] = static_cast<BYTE>((magenta * black + 127) / 255);
        row[2] = static_cast<BYTE>((yellow * black + 127) / 255);
        row[3] = 0xFF;
    }
}

} // namespace

JpegReader::JpegReader(std::span<const BYTE> data)
    : m_data(data)
{
    // The error manager must be in place before the decompressor is created, since creation can
    // already fail. jpeg_std_error fills in the default handlers, so our own are set after it.
    m_decompress.err = jpeg_std_error(&m_error.base);
    m_error.base.error_exit = onError;
    m_error.base.output_message = onMessage;
    m_created = guardedCreate();
}

// Also right after a failed creation: libjpeg frees what it had made, and nothing when it made nothing.
JpegReader::~JpegReader()
{
    jpeg_destroy_decompress(&m_decompress);
}

bool JpegReader::matches(std::span<const BYTE> data)
{
    return data.size() >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

void JpegReader::onError(j_common_ptr decompress)
{
    // The cast holds because base is the first member of ErrorManager and err points to it.
    std::longjmp(reinterpret_cast<ErrorManager*>(decompress->err)->jump, 1);
}

// Replaces libjpeg's default, which prints to standard error.
void JpegReader::onMessage(j_common_ptr) { }

void JpegReader::onProgress(j_common_ptr decompress)
{
    // A file is stopped when it reaches scan 501. No message code is set for this, so the flag
    // tells failure what happened.
    if (reinterpret_cast<j_decompress_ptr>(decompress)->input_scan_number <= maximumJpegScans) return;
    reinterpret_cast<ErrorManager*>(decompress->err)->tooManyScans = true;
    onError(decompress);
}

void JpegReader::startInput(j_decompress_ptr) { }

// All the data was handed over at the start: being asked for more means the file ends early.
boolean JpegReader::fillInput(j_decompress_ptr decompress)
{
    // Set by hand because onError is called directly, without libjpeg's error macros; failure
    // reads the code.
    decompress->err->msg_code = JERR_INPUT_EOF;
    onError(reinterpret_cast<j_common_ptr>(decompress));
    return FALSE;
}

void JpegReader::skipInput(j_decompress_ptr decompress, long count)
{
    if (count <= 0) return;
    jpeg_source_mgr* source = decompress->src;
    // fillInput jumps away and does not come back here, so the subtraction below cannot underflow.
    if (static_cast<unsigned long>(count) > source->bytes_in_buffer) fillInput(decompress);
    source->next_input_byte += count;
    source->bytes_in_buffer -= static_cast<std::size_t>(count);
}

void JpegReader::endInput(j_decompress_ptr) { }

// setjmp has to stay in the same function as the libjpeg calls it guards: a jump into a function
// that has already returned is undefined.
bool JpegReader::guardedCreate()
{
    if (setjmp(m_error.jump)) return false;
    // Clears the whole structure except the error manager, so the memory limit, source and
    // progress monitor must be set after it.
    jpeg_create_decompress(&m_decompress);
    m_decompress.mem->max_memory_to_use = maximumJpegMemory;
    m_source.next_input_byte = m_data.data();
    m_source.bytes_in_buffer = m_data.size();
    m_source.init_source = startInput;
    m_source.fill_input_buffer = fillInput;
    m_source.skip_input_data = skipInput;
    m_source.resync_to_restart = jpeg_resync_to_restart;
    m_source.term_source = endInput;
    m_decompress.src = &m_source;
    m_progress.progress_monitor = onProgress;
    m_decompress.progress = &m_progress;
    return true;
}

DecodeStatus JpegReader::failure() const
{
    if (m_error.tooManyScans) return DecodeStatus::unsupported;
    int code = m_error.base.msg_code;
    if (code == JERR_OUT_OF_MEMORY || code == JERR_NO_BACKING_STORE) return DecodeStatus::tooLarge;
    return DecodeStatus::damaged;
}

DecodeStatus JpegReader::readHeader(ImageHeader& header)
{
    if (!m_created) return failure();
    if (!guardedReadHeader()) return failure();
    UINT colourSpace = colourSpaceFlag(m_decompress.jpeg_color_space);
    if (colourSpace == 0) return DecodeStatus::unsupported;
    // The least any request could cost. A 40000 x 30000 image is 5000 x 3750 = 18750000 pixels at
    // 1/8, above the budget of 16777216, so it is refused here.
    std::uint64_t smallest = std::uint64_t { scaledSide(m_decompress.image_width, largestDenominator) }
        * scaledSide(m_decompress.image_height, largestDenominator);
    if (smallest > maximumDecodedPixels) return DecodeStatus::tooLarge;
    // libjpeg does not turn inks into RGB, so guardedScale asks for CMYK rows and guardedReadRows
    // converts them.
    m_cmyk = m_decompress.jpeg_color_space == JCS_CMYK || m_decompress.jpeg_color_space == JCS_YCCK;
    header.codec = ImageCodec::jpeg;
    header.width = m_decompress.image_width;
    header.height = m_decompress.image_height;
    header.hasAlpha = false;
    header.colourSpace = colourSpace;
    return DecodeStatus::ok;
}

bool JpegReader::guardedReadHeader()
{
    if (setjmp(m_error.jump)) return false;
    jpeg_read_header(&m_decompress, TRUE);
    return true;
}

DecodeStatus JpegReader::readPixels(UINT width, UINT height, RgbaPixels& pixels)
{
    unsigned int denominator = largestDenominator;
    // Halves the denominator until both sides cover the request. For 4000 x 3000 asked at 600 x
    // 400, 1/8 gives 500 x 375, too small, and 1/4 gives 1000 x 750, which is used. A request
    // larger than the image ends at 1.
    while (denominator > 1
        && (scaledSide(m_decompress.image_width, denominator) < width
            || scaledSide(m_decompress.image_height, denominator) < height)) {
        denominator /= 2;
    }
    if (!guardedScale(denominator)) return failure();
    std::uint64_t count = std::uint64_t { m_decompress.output_width } * m_decompress.output_height;
    // readHeader only checked the 1/8 scale; the scale chosen here may be larger.
    if (count > maximumDecodedPixels) return DecodeStatus::tooLarge;
    // libjpeg's own buffers come first (a progressive file is read whole here), so a file it refuses costs
    // none of ours.
    if (!guardedStart()) return failure();
    // The rows are written as four bytes per pixel, for RGBA and CMYK alike.
    if (m_decompress.output_components != 4) return DecodeStatus::unsupported;
    DecodeStatus status = pixels.allocate(m_decompress.output_width, m_decompress.output_height);
    if (status != DecodeStatus::ok) return status;
    return guardedReadRows(pixels.row(0), pixels.stride()) ? DecodeStatus::ok : failure();
}

bool JpegReader::guardedScale(unsigned int denominator)
{
    if (setjmp(m_error.jump)) return false;
    m_decompress.out_color_space = m_cmyk ? JCS_CMYK : JCS_EXT_RGBA;
    m_decompress.scale_num = 1;
    m_decompress.scale_denom = denominator;
    // Works out the output size without starting the decompression, so readPixels can check the
    // budget first.
    jpeg_calc_output_dimensions(&m_decompress);
    return true;
}

bool JpegReader::guardedStart()
{
    if (setjmp(m_error.jump)) return false;
    jpeg_start_decompress(&m_decompress);
    return true;
}

// The rest of the file after the last row (its end marker included) is never read.
bool JpegReader::guardedReadRows(BYTE* first, std::size_t stride)
{
    if (setjmp(m_error.jump)) return false;
    while (m_decompress.output_scanline < m_decompress.output_height) {
        // libjpeg writes straight into the caller's buffer, and output_scanline advances with each
        // row read. After a failure the earlier rows stay filled.
        JSAMPROW row = first + std::size_t { m_decompress.output_scanline } * stride;
        if (jpeg_read_scanlines(&m_decompress, &row, 1) != 1) return false;
        if (m_cmyk) convertCmykRow(row, m_decompress.output_width, m_decompress.saw_Adobe_marker);
    }
    return true;
}

} // namespace velmora::platform

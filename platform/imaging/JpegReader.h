// One libjpeg decompression of a JPEG held in memory. The decompressor is destroyed on every way out, and
// libjpeg's errors jump back into the step that called libjpeg; those steps hold nothing with a destructor.
#pragma once

#include "imaging/ImageHeader.h"
#include "imaging/RgbaPixels.h"

#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>
#include <span>

namespace velmora::platform {

class JpegReader {
public:
    explicit JpegReader(std::span<const BYTE> data);
    ~JpegReader();
    JpegReader(const JpegReader&) = delete;
    JpegReader& operator=(const JpegReader&) = delete;

    // Recognises the start-of-image marker (and nothing else).
    static bool matches(std::span<const BYTE> data);

    DecodeStatus readHeader(ImageHeader& header);
    // After readHeader: the pixels at the smallest of the DCT scales 1/8, 1/4, 1/2 and 1 that still covers
    // width x height, so a large photo asked for small is never decoded at its full size.
    DecodeStatus readPixels(UINT width, UINT height, RgbaPixels& pixels);

private:
    // libjpeg hands its callbacks the decompressor; the error manager comes first so they find the jump.
    struct ErrorManager {
        jpeg_error_mgr base;
        std::jmp_buf jump;
        bool tooManyScans;
    };

    static void onError(j_common_ptr decompress);
    static void onMessage(j_common_ptr decompress);
    static void onProgress(j_common_ptr decompress);
    static void startInput(j_decompress_ptr decompress);
    static boolean fillInput(j_decompress_ptr decompress);
    static void skipInput(j_decompress_ptr decompress, long count);
    static void endInput(j_decompress_ptr decompress);

    bool guardedCreate();
    bool guardedReadHeader();
    bool guardedScale(unsigned int denominator);
    bool guardedStart();
    bool guardedReadRows(BYTE* first, std::size_t stride);
    // What the last jump back from libjpeg meant.
    DecodeStatus failure() const;

    std::span<const BYTE> m_data;
    jpeg_decompress_struct m_decompress {};
    ErrorManager m_error {};
    jpeg_source_mgr m_source {};
    jpeg_progress_mgr m_progress {};
    bool m_created = false;
    bool m_cmyk = false;
};

} // namespace velmora::platform

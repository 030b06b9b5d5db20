/*
 * Picks the PNG or JPEG reader and runs it over the data. readHeader goes by the signature, while
 * decode takes the codec from its caller and builds a fresh reader for each call.
 */
#include "imaging/ImageDecoder.h"

#include "imaging/JpegReader.h"
#include "imaging/PngReader.h"

namespace velmora::platform {

DecodeStatus ImageDecoder::readHeader(std::span<const BYTE> data, ImageHeader& header)
{
    if (PngReader::matches(data)) return PngReader(data).readHeader(header);
    if (JpegReader::matches(data)) return JpegReader(data).readHeader(header);
    return DecodeStatus::unknownFormat;
}

DecodeStatus ImageDecoder::decode(
    std::span<const BYTE> data, ImageCodec codec, UINT width, UINT height, RgbaPixels& pixels)
{
    // Filled only because readPixels needs the state that readHeader leaves in the same reader;
    // the values are dropped.
    ImageHeader header;
    if (codec == ImageCodec::png) {
        PngReader reader(data);
        DecodeStatus status = reader.readHeader(header);
        return status == DecodeStatus::ok ? reader.readPixels(pixels) : status;
    }
    JpegReader reader(data);
    DecodeStatus status = reader.readHeader(header);
    return status == DecodeStatus::ok ? reader.readPixels(width, height, pixels) : status;
}

} // namespace velmora::platform

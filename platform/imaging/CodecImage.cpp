/*
 * Keeps the encoded bytes of an image next to its parsed header. create builds the object only
 * once the header has been read, so GetImageInfo can answer from m_header alone, while decode goes
 * back to the bytes on each call.
 */
#include "imaging/CodecImage.h"

#include "imaging/ImageDecoder.h"

#include <new>

namespace velmora::platform {

namespace {

// No file says otherwise that anything here reads.
constexpr double defaultDpi = 72.0;

} // namespace

HRESULT CodecImage::create(std::vector<BYTE> bytes, IImage** image)
{
    ImageHeader header;
    DecodeStatus status = ImageDecoder::readHeader(bytes, header);
    if (status != DecodeStatus::ok) return toHresult(status);
    *image = new (std::nothrow) CodecImage(std::move(bytes), header);
    return *image ? S_OK : E_OUTOFMEMORY;
}

CodecImage::CodecImage(std::vector<BYTE> bytes, const ImageHeader& header)
    : m_bytes(std::move(bytes))
    , m_header(header)
{
}

HRESULT CodecImage::GetImageInfo(ImageInfo* info)
{
    if (!info) return E_POINTER;
    bool png = m_header.codec == ImageCodec::png;
    info->RawDataFormat = png ? ImageFormatPNG : ImageFormatJPEG;
    info->PixelFormat = m_header.hasAlpha ? PixelFormat32bppARGB : PixelFormat24bppRGB;
    info->Width = m_header.width;
    info->Height = m_header.height;
    // The whole image counts as a single tile.
    info->TileWidth = m_header.width;
    info->TileHeight = m_header.height;
    info->Xdpi = defaultDpi;
    info->Ydpi = defaultDpi;
    UINT flags = m_header.colourSpace | ImageFlagsHasRealPixelSize | ImageFlagsReadOnly;
    if (m_header.hasAlpha) flags |= ImageFlagsHasAlpha;
    // Only a JPEG can be decoded at reduced scales; a PNG comes at its own size.
    if (!png) flags |= ImageFlagsPartiallyScalable;
    info->Flags = flags;
    return S_OK;
}

DecodeStatus CodecImage::decode(UINT width, UINT height, RgbaPixels& pixels) const
{
    return ImageDecoder::decode(m_bytes, m_header.codec, width, height, pixels);
}

} // namespace velmora::platform

// An image the factory made from PNG or JPEG bytes: its header is read at once, its pixels are decoded anew for
// each bitmap drawn from it. The bytes never change, so several threads may draw from one image at once.
#pragma once

#include "imaging/ImageHeader.h"
#include "imaging/RgbaPixels.h"
#include "platform/comobject.h"
#include "platform/imaging.h"

#include <vector>

namespace velmora::platform {

class CodecImage final : public ComObject<IImage> {
public:
    // The header must read, else no image is made.
    static HRESULT create(std::vector<BYTE> bytes, IImage** image);

    HRESULT GetImageInfo(ImageInfo* info) override;

    DecodeStatus decode(UINT width, UINT height, RgbaPixels& pixels) const;

private:
    CodecImage(std::vector<BYTE> bytes, const ImageHeader& header);

    const std::vector<BYTE> m_bytes;
    const ImageHeader m_header;
};

} // namespace velmora::platform

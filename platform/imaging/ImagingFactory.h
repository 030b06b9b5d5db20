// The class CLSID_ImagingFactory: makes images from PNG and JPEG data and draws bitmaps from them. It keeps no
// state, so one factory serves every thread.
#pragma once

#include "platform/comobject.h"
#include "platform/imaging.h"

namespace velmora::platform {

class ImagingFactory final : public ComObject<IImagingFactory> {
public:
    ImagingFactory() = default;

    HRESULT CreateImageFromStream(IStream* stream, IImage** image) override;
    HRESULT CreateImageFromFile(const WCHAR* fileName, IImage** image) override;
    HRESULT CreateBitmapFromImage(IImage* image, UINT width, UINT height, PixelFormatID format, InterpolationHint hints,
        IBitmapImage** bitmap) override;
};

} // namespace velmora::platform

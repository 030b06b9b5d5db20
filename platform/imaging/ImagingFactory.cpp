#include "imaging/ImagingFactory.h"

#include "imaging/BitmapImage.h"
#include "imaging/CodecImage.h"
#include "imaging/DecodeLimits.h"
#include "imaging/ImageSource.h"
#include "imaging/Resampler.h"
#include "platform/comptr.h"

#include <new>
#include <vector>

namespace velmora::platform {

namespace {

// Growing a byte vector or a tap table may throw; no exception leaves a component object.
template <typename Step> HRESULT withoutExceptions(Step step)
{
    try {
        return step();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

HRESULT drawBitmap(const CodecImage& source, UINT width, UINT height, PixelFormatID format, IBitmapImage** bitmap)
{
    RgbaPixels pixels;
    DecodeStatus status = source.decode(width, height, pixels);
    if (status != DecodeStatus::ok) return toHresult(status);
    BitmapImage* made = BitmapImage::create(width, height, format);
    if (!made) return E_OUTOFMEMORY;
    ComPtr<IBitmapImage> owner = ComPtr<IBitmapImage>::adopt(made);
    Resampler::draw(pixels, width, height, format, made->pixels(), made->stride());
    *bitmap = owner.detach();
    return S_OK;
}

// Registered when the platform library is loaded, before any caller can ask for it.
[[maybe_unused]] const HRESULT s_registered = registerComClass(CLSID_ImagingFactory, &createComObject<ImagingFactory>);

} // namespace

HRESULT ImagingFactory::CreateImageFromStream(IStream* stream, IImage** image)
{
    if (!image) return E_POINTER;
    *image = nullptr;
    if (!stream) return E_POINTER;
    return withoutExceptions([&] {
        std::vector<BYTE> bytes;
        HRESULT result = ImageSource::readStream(stream, bytes);
        return FAILED(result) ? result : CodecImage::create(std::move(bytes), image);
    });
}

HRESULT ImagingFactory::CreateImageFromFile(const WCHAR* fileName, IImage** image)
{
    if (!image) return E_POINTER;
    *image = nullptr;
    if (!fileName) return E_POINTER;
    return withoutExceptions([&] {
        std::vector<BYTE> bytes;
        HRESULT result = ImageSource::readFile(fileName, bytes);
        return FAILED(result) ? result : CodecImage::create(std::move(bytes), image);
    });
}

HRESULT ImagingFactory::CreateBitmapFromImage(
    IImage* image, UINT width, UINT height, PixelFormatID format, InterpolationHint, IBitmapImage** bitmap)
{
    if (!bitmap) return E_POINTER;
    *bitmap = nullptr;
    auto* source = dynamic_cast<CodecImage*>(image);
    if (!source) return E_INVALIDARG;
    // A zero side has no sensible meaning here, and callers size their buffers from what they asked for.
    if (width == 0 || height == 0 || !Resampler::supports(format)) return E_INVALIDARG;
    if (std::uint64_t { width } * height > maximumDecodedPixels) return E_OUTOFMEMORY;
    return withoutExceptions([&] { return drawBitmap(*source, width, height, format, bitmap); });
}

} // namespace velmora::platform

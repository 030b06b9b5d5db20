/*
 * Gives each imaging test COM and a factory, and carries a picture from file bytes to plain pixel
 * values. createImage wraps the bytes in a memory stream for the factory, draw lets the factory
 * turn the image into a bitmap, and read locks that bitmap and copies its pixels out. Failures
 * travel back as HRESULTs, so that tests can expect them. argb and rgb565 build the values to
 * compare with, and channelDistance measures how far two pixels are apart.
 */
#include "ImagingFixture.h"

#include "TestImages.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <framework/base/MemoryStream.h>

namespace velmora::test {

namespace {

// Channels of a pixel as 8-bit values, alpha last; a 565 pixel widens each channel and is opaque.
std::vector<int> channels(std::uint32_t pixel, PixelFormatID format)
{
    if (format == PixelFormat16bppRGB565) {
        int red = static_cast<int>(pixel >> 11 & 31), green = static_cast<int>(pixel >> 5 & 63),
            blue = static_cast<int>(pixel & 31);
        // Scaled so that the highest level gives 255: 31 * 255 / 31 is 255, and level 24 gives
        // 197.
        return { red * 255 / 31, green * 255 / 63, blue * 255 / 31, 255 };
    }
    return { static_cast<int>(pixel >> 16 & 255), static_cast<int>(pixel >> 8 & 255), static_cast<int>(pixel & 255),
        static_cast<int>(pixel >> 24) };
}

} // namespace

void ImagingFixture::SetUp()
{
    m_comInitialised = SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
    ASSERT_TRUE(m_comInitialised);
    ASSERT_EQ(CoCreateInstance(
                  CLSID_ImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IImagingFactory, m_factory.voidAddress()),
        S_OK);
    ASSERT_TRUE(m_factory);
}

void ImagingFixture::TearDown()
{
    // The factory goes before COM does, as its server may be unloaded by CoUninitialize. Google
    // Test calls TearDown even after a failed SetUp, hence the flag: only a successful
    // CoInitializeEx may be balanced.
    m_factory.reset();
    if (m_comInitialised) CoUninitialize();
}

HRESULT ImagingFixture::createImage(const std::vector<BYTE>& bytes, platform::ComPtr<IImage>& image)
{
    // data() of an empty vector may be null. A real address with size 0 lets empty input reach the
    // decoder as an empty stream.
    static const BYTE nothing = 0;
    IStream* stream = nullptr;
    HRESULT result
        = createMemoryStream(bytes.empty() ? &nothing : bytes.data(), static_cast<ULONG>(bytes.size()), &stream, false);
    if (FAILED(result)) return result;
    // Takes over the reference just created, so it is released on return whether or not an image
    // is made.
    auto owner = platform::ComPtr<IStream>::adopt(stream);
    return m_factory->CreateImageFromStream(stream, image.address());
}

DrawnBitmap ImagingFixture::draw(IImage* image, UINT width, UINT height, PixelFormatID format)
{
    platform::ComPtr<IBitmapImage> bitmap;
    HRESULT result
        = m_factory->CreateBitmapFromImage(image, width, height, format, InterpolationHintDefault, bitmap.address());
    if (FAILED(result)) {
        DrawnBitmap failed;
        failed.result = result;
        return failed;
    }
    return read(bitmap.get(), format);
}

DrawnBitmap ImagingFixture::read(IBitmapImage* bitmap, PixelFormatID format)
{
    DrawnBitmap drawn;
    BitmapData data {};
    drawn.result = bitmap->LockBits(nullptr, ImageLockModeRead, format, &data);
    if (FAILED(drawn.result)) return drawn;
    drawn.width = data.Width;
    drawn.height = data.Height;
    UINT pixelBytes = GetPixelFormatSize(format) / 8;
    // Not an ASSERT, since those return without a value and this function has one to return.
    EXPECT_GE(data.Stride, static_cast<LONG>(data.Width * pixelBytes));
    for (UINT y = 0; y < data.Height; ++y) {
        const BYTE* row
            = static_cast<const BYTE*>(data.Scan0) + std::size_t { y } * static_cast<std::size_t>(data.Stride);
        for (UINT x = 0; x < data.Width; ++x) {
            // Starts at 0 because a 16-bit pixel fills only the low half on a little-endian
            // machine.
            std::uint32_t pixel = 0;
            std::memcpy(&pixel, row + x * pixelBytes, pixelBytes);
            drawn.pixels.push_back(pixel);
        }
    }
    // S_OK in the result thus means that both the lock and the unlock worked.
    drawn.result = bitmap->UnlockBits(&data);
    return drawn;
}

std::uint32_t argb(const Rgba& colour)
{
    // Widened before the shift, as an alpha of 128 or more shifted by 24 would not fit a signed
    // int.
    return std::uint32_t { colour.alpha } << 24 | std::uint32_t { colour.red } << 16
        | std::uint32_t { colour.green } << 8 | colour.blue;
}

std::uint32_t rgb565(const Rgba& colour)
{
    // Adding 127, half of 255, rounds to the nearest level: blue 30 gives (930 + 127) / 255 = 4,
    // where plain division would give 3.
    auto scale = [](unsigned int value, unsigned int maximum) { return (value * maximum + 127) / 255; };
    return scale(colour.red, 31) << 11 | scale(colour.green, 63) << 5 | scale(colour.blue, 31);
}

int channelDistance(std::uint32_t first, std::uint32_t second, PixelFormatID format)
{
    std::vector<int> one = channels(first, format), other = channels(second, format);
    // The largest difference counts, not the sum. In 565 both alphas are 255 and add nothing.
    int distance = 0;
    for (std::size_t at = 0; at < one.size(); ++at)
        distance = std::max(distance, std::abs(one[at] - other[at]));
    return distance;
}

} // namespace velmora::test

// A test with COM initialised and the imaging factory created through the class table, and the few steps every
// imaging test takes: an image from bytes (through the framework's memory stream), a bitmap read back.
#pragma once

#include <cstdint>
#include <gtest/gtest.h>
#include <platform/comptr.h>
#include <platform/imaging.h>
#include <vector>

namespace velmora::test {

struct Rgba;

// A bitmap's pixels copied out: 32-bit words, or 16-bit ones widened, row after row.
struct DrawnBitmap {
    HRESULT result = E_FAIL;
    UINT width = 0;
    UINT height = 0;
    std::vector<std::uint32_t> pixels;

    std::uint32_t at(UINT x, UINT y) const { return pixels.at(std::size_t { y } * width + x); }
};

class ImagingFixture : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    HRESULT createImage(const std::vector<BYTE>& bytes, platform::ComPtr<IImage>& image);
    // Draws the image at the size and format, locks it whole and copies the pixels out.
    DrawnBitmap draw(IImage* image, UINT width, UINT height, PixelFormatID format);
    DrawnBitmap read(IBitmapImage* bitmap, PixelFormatID format);

    platform::ComPtr<IImagingFactory> m_factory;

private:
    bool m_comInitialised = false;
};

std::uint32_t argb(const Rgba& colour);
std::uint32_t rgb565(const Rgba& colour);
// How far apart two pixels are in their largest channel, in 8-bit units (565 channels widened).
int channelDistance(std::uint32_t first, std::uint32_t second, PixelFormatID format);

} // namespace velmora::test

// Damaged, truncated and oversized files: no image or bitmap, a clear error, no crash and nothing large
// allocated, whatever size a file claims.
#include "AllocationWatch.h"
#include "ImagingFixture.h"
#include "TestImages.h"

#include <stdexcept>
#include <string>

namespace velmora::test {
namespace {

constexpr Rgba red { 255, 0, 0, 255 };
constexpr Rgba translucent { 200, 100, 50, 128 };

const HRESULT badFormat = HRESULT_FROM_WIN32(ERROR_BAD_FORMAT);
const HRESULT invalidData = HRESULT_FROM_WIN32(ERROR_INVALID_DATA);

// Small enough that any buffer sized from a bogus claim shows, large enough for the real decodes here.
constexpr std::size_t allowedAllocation = 1u << 20;
constexpr std::size_t addressSpaceMargin = 64u << 20;

std::vector<BYTE> goodPng()
{
    return writePng(quadrants(64, 48, red, red, translucent, translucent), PngKind::rgba);
}

std::vector<BYTE> goodJpeg()
{
    return writeJpeg(quadrants(64, 48, red, red, translucent, translucent), JpegKind::colour);
}

std::vector<BYTE> cut(std::vector<BYTE> bytes, std::size_t size)
{
    bytes.resize(size);
    return bytes;
}

// Halfway between the start of the scan and the end of the file.
std::vector<BYTE> cutInScan(std::vector<BYTE> jpeg)
{
    for (std::size_t at = 2; at + 1 < jpeg.size(); ++at) {
        if (jpeg[at] == 0xFF && jpeg[at + 1] == 0xDA) return cut(jpeg, (at + jpeg.size()) / 2);
    }
    throw std::logic_error("no scan in the JPEG");
}

std::vector<BYTE> jpegClaiming(UINT width, UINT height, JpegKind kind = JpegKind::colour)
{
    std::vector<BYTE> bytes = writeJpeg(quadrants(64, 48, red, red, translucent, translucent), kind);
    patchJpegSize(bytes, width, height);
    return bytes;
}

struct BadInputCase {
    std::string name;
    std::vector<BYTE> bytes;
    // What making the image gives; when it succeeds (the header is sound), what drawing it gives.
    HRESULT createResult;
    HRESULT drawResult;
    UINT drawWidth = 106;
    UINT drawHeight = 106;
};

void PrintTo(const BadInputCase& test, std::ostream* stream)
{
    *stream << test.name;
}

class BadInputTest : public ImagingFixture, public testing::WithParamInterface<BadInputCase> { };

TEST_P(BadInputTest, RefusedCleanlyWithoutLargeAllocation)
{
    const BadInputCase& test = GetParam();
    platform::ComPtr<IImage> image;
    DrawnBitmap drawn;
    std::size_t largest = 0;
    {
        AllocationWatch watch(addressSpaceMargin);
        HRESULT created = createImage(test.bytes, image);
        ASSERT_EQ(created, test.createResult);
        if (SUCCEEDED(created)) {
            platform::ComPtr<IBitmapImage> bitmap;
            EXPECT_EQ(m_factory->CreateBitmapFromImage(image.get(), test.drawWidth, test.drawHeight,
                          PixelFormat16bppRGB565, InterpolationHintDefault, bitmap.address()),
                test.drawResult);
            EXPECT_FALSE(bitmap);
        } else {
            EXPECT_FALSE(image);
        }
        largest = watch.largestRequest();
    }
    EXPECT_LE(largest, allowedAllocation + test.bytes.size());
}

INSTANTIATE_TEST_SUITE_P(Files, BadInputTest,
    testing::Values(BadInputCase { "Empty", {}, badFormat, S_OK },
        BadInputCase { "Text", { 'h', 'e', 'l', 'l', 'o', '\n' }, badFormat, S_OK },
        BadInputCase { "PngSignatureOnly", cut(goodPng(), 8), invalidData, S_OK },
        BadInputCase { "PngCutInHeader", cut(goodPng(), 30), invalidData, S_OK },
        BadInputCase { "PngTruncated", cut(goodPng(), goodPng().size() / 2), S_OK, invalidData },
        BadInputCase { "PngHeaderChecksumWrong",
            [] {
                std::vector<BYTE> bytes = goodPng();
                bytes[19] ^= 0x01;
                return bytes;
            }(),
            invalidData, S_OK },
        BadInputCase { "PngClaiming100000x100000", pngHeaderOnly(100000, 100000), E_OUTOFMEMORY, S_OK },
        BadInputCase { "PngClaiming5000x4000", pngHeaderOnly(5000, 4000), E_OUTOFMEMORY, S_OK },
        BadInputCase { "JpegCutInHeader", cut(goodJpeg(), 20), invalidData, S_OK },
        BadInputCase { "JpegZeroHeight", jpegClaiming(64, 0), invalidData, S_OK },
        BadInputCase { "JpegTruncatedInScan", cutInScan(goodJpeg()), S_OK, invalidData },
        BadInputCase { "JpegClaiming65000x65000", jpegClaiming(65000, 65000), E_OUTOFMEMORY, S_OK },
        // 1/8 of it fits the budget, so the image is made; the scale that covers 4000 x 4000 does not.
        BadInputCase { "JpegTooLargeAtTheScaleAsked", jpegClaiming(30000, 30000), S_OK, E_OUTOFMEMORY, 4000, 4000 },
        // Its coefficients alone would take 192 MB, more than libjpeg is allowed.
        BadInputCase {
            "ProgressiveJpegClaiming8000x8000", jpegClaiming(8000, 8000, JpegKind::progressive), S_OK, E_OUTOFMEMORY },
        BadInputCase { "JpegWithTooManyScans",
            writeJpeg(quadrants(64, 48, red, red, translucent, translucent), JpegKind::manyScans), S_OK,
            HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED) },
        BadInputCase { "BitmapOverTheBudget", goodPng(), S_OK, E_OUTOFMEMORY, 5000, 4000 }),
    [](const testing::TestParamInfo<BadInputCase>& info) { return info.param.name; });

} // namespace
} // namespace velmora::test

// Bitmaps at a requested size: area averages when shrinking, linear steps when enlarging, colour weighted by
// alpha; a large JPEG is decoded at a DCT scale near the request, never at its full size.
#include "AllocationWatch.h"
#include "ImagingFixture.h"
#include "TestImages.h"

#include <string>
#include <thread>

namespace velmora::test {
namespace {

constexpr Rgba red { 255, 0, 0, 255 };
constexpr Rgba green { 0, 255, 0, 255 };
constexpr Rgba blue { 0, 0, 255, 255 };
constexpr Rgba black { 0, 0, 0, 255 };
constexpr Rgba white { 255, 255, 255, 255 };

struct Probe {
    UINT x;
    UINT y;
    Rgba expected;
};

struct ScalingCase {
    std::string name;
    Picture picture;
    UINT width;
    UINT height;
    std::vector<Probe> probes;
};

void PrintTo(const ScalingCase& test, std::ostream* stream)
{
    *stream << test.name;
}

class ScalingTest : public ImagingFixture, public testing::WithParamInterface<ScalingCase> { };

TEST_P(ScalingTest, DrawsAtTheRequestedSize)
{
    const ScalingCase& test = GetParam();
    platform::ComPtr<IImage> image;
    ASSERT_EQ(createImage(writePng(test.picture, PngKind::rgba), image), S_OK);
    DrawnBitmap drawn = draw(image.get(), test.width, test.height, PixelFormat32bppARGB);
    ASSERT_EQ(drawn.result, S_OK);
    ASSERT_EQ(drawn.width, test.width);
    ASSERT_EQ(drawn.height, test.height);
    for (const Probe& probe : test.probes) {
        EXPECT_LE(channelDistance(drawn.at(probe.x, probe.y), argb(probe.expected), PixelFormat32bppARGB), 1)
            << "at " << probe.x << "," << probe.y << " got " << std::hex << drawn.at(probe.x, probe.y);
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, ScalingTest,
    testing::Values(
        // Whole source pixels per target pixel: the halves stay pure up to their edge.
        ScalingCase { "HalvesShrunkByFour", quadrants(64, 32, red, blue, red, blue), 16, 8,
            { { 0, 0, red }, { 7, 4, red }, { 8, 4, blue }, { 15, 7, blue } } },
        ScalingCase { "CheckerboardAveragesToGrey", pixels(2, 2, { black, white, white, black }), 1, 1,
            { { 0, 0, { 128, 128, 128, 255 } } } },
        // Target pixel 0 covers source pixels 0 and half of 1, target pixel 1 the other half and 2.
        ScalingCase { "ThreeToTwoByArea", pixels(3, 1, { black, white, black }), 2, 1,
            { { 0, 0, { 85, 85, 85, 255 } }, { 1, 0, { 85, 85, 85, 255 } } } },
        // The green under a transparent pixel must not tint its opaque neighbour.
        ScalingCase { "TransparentColourDoesNotBleed", pixels(2, 1, { red, { 0, 255, 0, 0 } }), 1, 1,
            { { 0, 0, { 255, 0, 0, 128 } } } },
        ScalingCase { "AllTransparentKeepsAverageColour", pixels(2, 1, { { 255, 0, 0, 0 }, { 0, 0, 255, 0 } }), 1, 1,
            { { 0, 0, { 128, 0, 128, 0 } } } },
        // Centres line up: the outer target pixels repeat the source's, the inner ones blend a quarter.
        ScalingCase { "EnlargedLinearly", pixels(2, 1, { black, white }), 4, 1,
            { { 0, 0, black }, { 1, 0, { 64, 64, 64, 255 } }, { 2, 0, { 191, 191, 191, 255 } }, { 3, 0, white } } },
        ScalingCase { "StretchedOneWayShrunkTheOther", quadrants(4, 40, red, green, blue, white), 8, 4,
            { { 0, 0, red }, { 7, 0, green }, { 0, 3, blue }, { 7, 3, white } } }),
    [](const testing::TestParamInfo<ScalingCase>& info) { return info.param.name; });

struct JpegScaleCase {
    UINT width;
    UINT height;
    // The decoded pixels at the expected DCT scale: the largest single allocation of the draw.
    std::size_t largestAllocation;
};

void PrintTo(const JpegScaleCase& test, std::ostream* stream)
{
    *stream << test.width << "x" << test.height;
}

class JpegScaleTest : public ImagingFixture, public testing::WithParamInterface<JpegScaleCase> { };

// A camera-sized photo asked for small decodes at 1/8 (500 x 375), asked for at a quarter of its size at 1/4;
// its full size would take 48 MB.
TEST_P(JpegScaleTest, LargePhotoDecodesAtTheDctScaleOfTheRequest)
{
    const JpegScaleCase& test = GetParam();
    platform::ComPtr<IImage> image;
    ASSERT_EQ(createImage(writeJpeg(quadrants(4000, 3000, red, green, blue, white), JpegKind::colour), image), S_OK);

    platform::ComPtr<IBitmapImage> bitmap;
    std::size_t largest = 0;
    {
        AllocationWatch watch(256u << 20);
        ASSERT_EQ(m_factory->CreateBitmapFromImage(image.get(), test.width, test.height, PixelFormat16bppRGB565,
                      InterpolationHintDefault, bitmap.address()),
            S_OK);
        largest = watch.largestRequest();
    }
    EXPECT_LE(largest, test.largestAllocation);
    DrawnBitmap drawn = read(bitmap.get(), PixelFormat16bppRGB565);
    ASSERT_EQ(drawn.result, S_OK);
    ASSERT_EQ(drawn.width, test.width);
    ASSERT_EQ(drawn.height, test.height);
    UINT left = test.width / 4, right = test.width * 3 / 4, top = test.height / 4, bottom = test.height * 3 / 4;
    EXPECT_LE(channelDistance(drawn.at(left, top), rgb565(red), PixelFormat16bppRGB565), 12);
    EXPECT_LE(channelDistance(drawn.at(right, top), rgb565(green), PixelFormat16bppRGB565), 12);
    EXPECT_LE(channelDistance(drawn.at(left, bottom), rgb565(blue), PixelFormat16bppRGB565), 12);
    EXPECT_LE(channelDistance(drawn.at(right, bottom), rgb565(white), PixelFormat16bppRGB565), 12);
}

INSTANTIATE_TEST_SUITE_P(Requests, JpegScaleTest,
    testing::Values(JpegScaleCase { 106, 106, 500 * 375 * 4 }, JpegScaleCase { 1000, 750, 1000 * 750 * 4 }),
    [](const testing::TestParamInfo<JpegScaleCase>& info) {
        return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
    });

// One image serves several threads drawing at once, each at its own size.
using SharedImageTest = ImagingFixture;

TEST_F(SharedImageTest, ThreadsDrawFromOneImageAtOnce)
{
    platform::ComPtr<IImage> image;
    ASSERT_EQ(createImage(writeJpeg(quadrants(640, 480, red, green, blue, white), JpegKind::colour), image), S_OK);
    std::vector<DrawnBitmap> results(4);
    std::vector<std::thread> threads;
    for (UINT index = 0; index < results.size(); ++index) {
        threads.emplace_back([&, index] {
            UINT side = 40 + 60 * index;
            results[index] = draw(image.get(), side, side, PixelFormat32bppARGB);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (UINT index = 0; index < results.size(); ++index) {
        UINT side = 40 + 60 * index;
        ASSERT_EQ(results[index].result, S_OK);
        ASSERT_EQ(results[index].width, side);
        EXPECT_LE(channelDistance(results[index].at(side / 4, side / 4), argb(red), PixelFormat32bppARGB), 8);
        EXPECT_LE(channelDistance(results[index].at(side * 3 / 4, side * 3 / 4), argb(white), PixelFormat32bppARGB), 8);
    }
}

} // namespace
} // namespace velmora::test

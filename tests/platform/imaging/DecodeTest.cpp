// Every kind of PNG and JPEG the system meets decodes to the right size, alpha flags and colours, in both
// formats the display asks for.
#include "ImagingFixture.h"
#include "TestImages.h"

#include <string>
#include <variant>

namespace velmora::test {
namespace {

constexpr Rgba red { 255, 0, 0, 255 };
constexpr Rgba green { 0, 255, 0, 255 };
constexpr Rgba blue { 0, 0, 255, 255 };
constexpr Rgba translucent { 200, 100, 50, 128 };
// What translucent becomes in a file without alpha: the colour is kept as it is, not blended with
// a background.
constexpr Rgba opaqueTranslucent { 200, 100, 50, 255 };
constexpr Rgba white { 255, 255, 255, 255 };
constexpr Rgba black { 0, 0, 0, 255 };
// The grey cases expect each quadrant's red channel as its grey: red gives white, green and blue
// give black, and translucent gives 200.
constexpr Rgba grey200 { 200, 200, 200, 255 };
constexpr Rgba translucentGrey200 { 200, 200, 200, 128 };

constexpr UINT width = 64;
constexpr UINT height = 48;

struct DecodeCase {
    std::string name;
    // The type held selects the encoder and the expected raw format; the value selects the variant
    // within it.
    std::variant<PngKind, JpegKind> kind;
    bool alpha;
    UINT colourSpace;
    // The quadrants as decoded: top left, top right, bottom left, bottom right.
    Rgba expected[4];
    // Largest channel difference allowed (lossy JPEG).
    int tolerance;
};

void PrintTo(const DecodeCase& test, std::ostream* stream)
{
    *stream << test.name;
}

std::vector<BYTE> encode(const DecodeCase& test)
{
    // The same picture goes into every file, so the expected colours differ only by what the file
    // kind can store.
    Picture picture = quadrants(width, height, red, green, blue, translucent);
    if (auto* png = std::get_if<PngKind>(&test.kind)) return writePng(picture, *png);
    return writeJpeg(picture, std::get<JpegKind>(test.kind));
}

class DecodeTest : public ImagingFixture, public testing::WithParamInterface<DecodeCase> { };

TEST_P(DecodeTest, GivesSizeAlphaFlagsAndColours)
{
    const DecodeCase& test = GetParam();
    platform::ComPtr<IImage> image;
    ASSERT_EQ(createImage(encode(test), image), S_OK);

    ImageInfo info {};
    ASSERT_EQ(image->GetImageInfo(&info), S_OK);
    EXPECT_EQ(info.Width, width);
    EXPECT_EQ(info.Height, height);
    EXPECT_EQ(info.RawDataFormat, std::holds_alternative<PngKind>(test.kind) ? ImageFormatPNG : ImageFormatJPEG);
    // This is the format the image reports for itself, with or without alpha; the bitmaps drawn
    // below have the format asked for instead.
    EXPECT_EQ(info.PixelFormat, test.alpha ? PixelFormat32bppARGB : PixelFormat24bppRGB);
    EXPECT_EQ((info.PixelFormat & (PixelFormatAlpha | PixelFormatPAlpha)) != 0, test.alpha);
    EXPECT_EQ((info.Flags & ImageFlagsHasAlpha) != 0, test.alpha);
    EXPECT_NE(info.Flags & test.colourSpace, 0u);

    // The centres of the 32 x 24 quadrants, far from the edges where lossy compression mixes
    // neighbouring colours.
    const UINT points[4][2] = { { 16, 12 }, { 48, 12 }, { 16, 36 }, { 48, 36 } };
    // One image is drawn twice, so the first drawing must leave it able to decode again from the
    // start.
    for (PixelFormatID format : { PixelFormat32bppARGB, PixelFormat16bppRGB565 }) {
        DrawnBitmap drawn = draw(image.get(), width, height, format);
        ASSERT_EQ(drawn.result, S_OK);
        ASSERT_EQ(drawn.width, width);
        ASSERT_EQ(drawn.height, height);
        for (int quadrant = 0; quadrant < 4; ++quadrant) {
            const Rgba& expected = test.expected[quadrant];
            // rgb565 ignores alpha, so only the 32-bit round can tell translucent from
            // opaqueTranslucent.
            std::uint32_t want = format == PixelFormat32bppARGB ? argb(expected) : rgb565(expected);
            std::uint32_t got = drawn.at(points[quadrant][0], points[quadrant][1]);
            if (test.tolerance == 0) {
                EXPECT_EQ(got, want) << "format " << std::hex << format << " quadrant " << quadrant;
            } else {
                // In 565 a step of a five-bit channel is worth 8 or 9 after widening. Levels 24
                // and 25 become 197 and 205 and pass a tolerance of 8; levels 30 and 31 become 246
                // and 255 and do not. Full red or blue must therefore come out exact there, while
                // in 32-bit it may be off by 8.
                EXPECT_LE(channelDistance(got, want, format), test.tolerance)
                    << "format " << std::hex << format << " quadrant " << quadrant << " got " << got;
            }
        }
    }
}

// The PNG cases are lossless and must match to the bit. JPEG stores no alpha, so its last quadrant
// is expected opaque, and CMYK files must come back as the RGB colours that went in.
INSTANTIATE_TEST_SUITE_P(Formats, DecodeTest,
    testing::Values(DecodeCase { "PngRgb", PngKind::rgb, false, ImageFlagsColorSpaceRGB,
                        { red, green, blue, opaqueTranslucent }, 0 },
        DecodeCase { "PngRgba", PngKind::rgba, true, ImageFlagsColorSpaceRGB, { red, green, blue, translucent }, 0 },
        DecodeCase { "PngPalette", PngKind::palette, false, ImageFlagsColorSpaceRGB,
            { red, green, blue, opaqueTranslucent }, 0 },
        DecodeCase { "PngPaletteTransparency", PngKind::paletteWithTransparency, true, ImageFlagsColorSpaceRGB,
            { red, green, blue, translucent }, 0 },
        DecodeCase { "PngGrey", PngKind::grey, false, ImageFlagsColorSpaceGRAY, { white, black, black, grey200 }, 0 },
        DecodeCase { "PngGreyAlpha", PngKind::greyAlpha, true, ImageFlagsColorSpaceGRAY,
            { white, black, black, translucentGrey200 }, 0 },
        DecodeCase { "Png16Bit", PngKind::rgba16, true, ImageFlagsColorSpaceRGB, { red, green, blue, translucent }, 0 },
        DecodeCase { "PngInterlaced", PngKind::interlacedRgba, true, ImageFlagsColorSpaceRGB,
            { red, green, blue, translucent }, 0 },
        DecodeCase {
            "Jpeg", JpegKind::colour, false, ImageFlagsColorSpaceYCBCR, { red, green, blue, opaqueTranslucent }, 8 },
        DecodeCase { "JpegProgressive", JpegKind::progressive, false, ImageFlagsColorSpaceYCBCR,
            { red, green, blue, opaqueTranslucent }, 8 },
        DecodeCase { "JpegGrey", JpegKind::grey, false, ImageFlagsColorSpaceGRAY, { white, black, black, grey200 }, 8 },
        DecodeCase {
            "JpegCmyk", JpegKind::cmyk, false, ImageFlagsColorSpaceCMYK, { red, green, blue, opaqueTranslucent }, 8 }),
    [](const testing::TestParamInfo<DecodeCase>& info) { return info.param.name; });

// The colour under partial alpha stays as stored; only the premultiplied format multiplies it in.
using PixelFormatTest = ImagingFixture;

TEST_F(PixelFormatTest, TranslucentColourIsStraightUnlessPremultipliedIsAsked)
{
    platform::ComPtr<IImage> image;
    // The second pixel is fully transparent but has a colour, to show whether that colour
    // survives.
    ASSERT_EQ(createImage(writePng(pixels(2, 1, { translucent, { 10, 20, 30, 0 } }), PngKind::rgba), image), S_OK);

    DrawnBitmap straight = draw(image.get(), 2, 1, PixelFormat32bppARGB);
    ASSERT_EQ(straight.result, S_OK);
    // Alpha 128 is 0x80, and 200, 100, 50 are 0xC8, 0x64, 0x32, unchanged by the alpha.
    EXPECT_EQ(straight.at(0, 0), 0x80C86432u);
    EXPECT_EQ(straight.at(1, 0), 0x000A141Eu);

    DrawnBitmap premultiplied = draw(image.get(), 2, 1, PixelFormat32bppPARGB);
    ASSERT_EQ(premultiplied.result, S_OK);
    // Each channel times 128 / 255: 200 gives 100 (0x64), 100 gives 50 (0x32) and 50 gives 25
    // (0x19).
    EXPECT_EQ(premultiplied.at(0, 0), 0x80643219u);
    // Alpha 0 multiplies every channel to 0, so the stored colour is lost in this format.
    EXPECT_EQ(premultiplied.at(1, 0), 0x00000000u);

    DrawnBitmap colour = draw(image.get(), 2, 1, PixelFormat16bppRGB565);
    ASSERT_EQ(colour.result, S_OK);
    // 565 has no room for alpha, and the colour goes in straight: red 200 becomes level 24, where
    // a premultiplied 100 would give 12. The transparent pixel keeps its colour as well.
    EXPECT_EQ(colour.at(0, 0), rgb565(translucent));
    EXPECT_EQ(colour.at(1, 0), rgb565({ 10, 20, 30, 255 }));
}

} // namespace
} // namespace velmora::test

// The display on a real headless Mesa context: the configuration, sprites, layers, alpha, textures, composites,
// uploads from other threads and orientation changes, checked on the pixels of the frame.
#include "GlTestDisplay.h"
#include "TestImages.h"
#include "framework/base/RegistryAccess.h"
#include "framework/ui/FixedPoint.h"
#include "framework/ui/IZanOrientationChangeLisener.h"
#include "framework/ui/RedrawFlag.h"

#include <EGL/egl.h>
#include <GLES/gl.h>
#include <cstdlib>
#include <mutex>
#include <platform/comptr.h>
#include <thread>

using velmora::platform::ComPtr;
using velmora::test::channel;
using velmora::test::describe;
using velmora::test::Rgb;

namespace {

const Rgb kBlack { 0, 0, 0 };
const Rgb kRed { 255, 0, 0 };
const Rgb kGreen { 0, 255, 0 };
const Rgb kBlue { 0, 0, 255 };
const Rgb kWhite { 255, 255, 255 };

// Texture pixels have alpha in the top byte, then red, green and blue.
constexpr std::uint32_t kOpaqueRed = 0xFFFF0000;
constexpr std::uint32_t kOpaqueGreen = 0xFF00FF00;
constexpr std::uint32_t kOpaqueBlue = 0xFF0000FF;
constexpr std::uint32_t kOpaqueWhite = 0xFFFFFFFF;

class DisplayTest : public velmora::test::GlTestDisplay {
protected:
    // The frame holds 5 or 6 bits per channel. A 5-bit step is about 255 / 31 = 8, so the default
    // tolerance of 12 takes in the rounding and still tells the test colours apart.
    void expectColour(LONG x, LONG y, const Rgb& expected, int tolerance = 12)
    {
        Rgb actual = pixel(x, y);
        EXPECT_TRUE(velmora::test::near(actual, expected, tolerance))
            << "at " << x << "," << y << ": " << describe(actual) << " instead of " << describe(expected);
    }
    // A texture of one colour, or split into a left and a right half.
    ZanUITexture* halvesTexture(UINT width, UINT height, std::uint32_t left, std::uint32_t right)
    {
        // Rows run from the top without padding. Equal halves make a texture of one colour.
        std::vector<std::uint32_t> pixels(static_cast<size_t>(width) * height);
        for (UINT y = 0; y < height; ++y) {
            for (UINT x = 0; x < width; ++x)
                pixels[static_cast<size_t>(y) * width + x] = x < width / 2 ? left : right;
        }
        return makeTexture(width, height, pixels);
    }
    // Without a result pointer a failure is a test failure; with one the caller judges the
    // outcome. On failure the texture returned is whatever the call left, null to begin with.
    ZanUITexture* textureFromPng(const std::string& png, UINT flags, UINT width = 0, UINT height = 0,
        UINT sizeMode = ZanUIDisplay::kSizeExact, HRESULT* result = nullptr)
    {
        // Takes over the reference that streamOf returns, so the stream is released when this
        // helper ends.
        ComPtr<IStream> stream = ComPtr<IStream>::adopt(velmora::test::streamOf(png));
        ZanUITexture* texture = nullptr;
        HRESULT outcome = m_display->createTextureFromStream(stream.get(), flags, &texture, width, height, sizeMode);
        if (result) {
            *result = outcome;
        } else {
            EXPECT_EQ(outcome, S_OK);
        }
        return texture;
    }
};

// Finds the configuration in use by asking the current context for its id and choosing by that id,
// for which EGL ignores the other attributes. It needs a context that is current on the calling
// thread, and gives -1 if the attribute cannot be read.
EGLint configAttribute(EGLint name)
{
    EGLDisplay display = eglGetCurrentDisplay();
    EGLint configId = 0;
    eglQueryContext(display, eglGetCurrentContext(), EGL_CONFIG_ID, &configId);
    const EGLint wanted[] = { EGL_CONFIG_ID, configId, EGL_NONE };
    EGLConfig config = nullptr;
    EGLint count = 0;
    eglChooseConfig(display, wanted, &config, 1, &count);
    EGLint value = -1;
    eglGetConfigAttrib(display, config, name, &value);
    return value;
}

TEST_F(DisplayTest, DrawsOnAnExactFiveSixFiveConfigurationWithSixteenBitDepth)
{
    EXPECT_EQ(configAttribute(EGL_RED_SIZE), 5);
    EXPECT_EQ(configAttribute(EGL_GREEN_SIZE), 6);
    EXPECT_EQ(configAttribute(EGL_BLUE_SIZE), 5);
    EXPECT_EQ(configAttribute(EGL_ALPHA_SIZE), 0);
    EXPECT_EQ(configAttribute(EGL_DEPTH_SIZE), 16);
    // The first frame placed the window between the strips of the 480 x 800 screen.
    EXPECT_EQ(width(), 480);
    // 800 - 696 = 104 pixels go to the strips. The landscape test below loses the same amount: 480
    // - 376.
    EXPECT_EQ(height(), 696);
}

TEST_F(DisplayTest, SpriteCoversExactlyItsBoxUpToTheWindowEdges)
{
    addSprite(100, 200, 50, 30, kRed);
    addSprite(0, 0, 480, 10, kBlue);
    addSprite(470, 600, 10, 96, kGreen);
    frame();
    // The box starts at 100, 200 and ends before 150, 230, so 149, 229 is its last pixel and the
    // four black checks lie one pixel outside, one for each edge.
    expectColour(100, 200, kRed);
    expectColour(149, 229, kRed);
    expectColour(99, 200, kBlack);
    expectColour(150, 229, kBlack);
    expectColour(100, 199, kBlack);
    expectColour(100, 230, kBlack);
    // The last column and row of the window are drawn too.
    expectColour(0, 0, kBlue);
    expectColour(479, 9, kBlue);
    expectColour(479, 695, kGreen);
    // The green sprite starts at 470, so this is the pixel just before it in the last row.
    expectColour(469, 695, kBlack);
}

// Siblings on one layer are drawn so that the one added first ends on top, the reverse of the
// usual painting order. A change to the order of children therefore changes what is seen.
TEST_F(DisplayTest, HigherLayersAndEarlierSiblingsAreDrawnOnTop)
{
    ZanUINode* parent = new ZanUINode(m_display);
    m_display->getRoot()->addChild(parent);
    addSprite(100, 100, 100, 100, kRed, 255, 4, parent);
    addSprite(150, 150, 100, 100, kGreen, 255, 4, parent);
    // A later sibling on a higher layer covers both.
    addSprite(180, 180, 20, 20, kBlue, 255, 5, parent);
    // Layer 20 is drawn as 12: over layer 11, and under an earlier sibling on layer 12.
    addSprite(300, 300, 10, 10, kRed, 255, 20);
    addSprite(300, 300, 10, 10, kGreen, 255, 11);
    addSprite(330, 300, 10, 10, kWhite, 255, 12);
    addSprite(330, 300, 10, 10, kRed, 255, 20);
    frame();
    // Red and green overlap from 150 to 200: 160, 160 shows red, which was added first, 210, 210
    // lies in green alone, and 190, 190 in the blue one.
    expectColour(120, 120, kRed);
    expectColour(160, 160, kRed);
    expectColour(210, 210, kGreen);
    expectColour(190, 190, kBlue);
    expectColour(305, 305, kRed);
    // White and red both count as layer 12 here, and white was added first.
    expectColour(335, 305, kWhite);
    // A hidden sprite is not drawn.
    m_display->getRoot()->getChild(0)->clearFlags(ZanUINode::kFlagVisible, false);
    // The red sprite at 120, 120 is a child of the node made above, so hiding a child of the root
    // takes its descendants off the frame as well.
    frame();
    expectColour(120, 120, kBlack);
}

TEST_F(DisplayTest, AlphaBlendsOverWhatIsBelow)
{
    addSprite(100, 100, 100, 100, kWhite, 128);
    addSprite(150, 100, 100, 100, kBlue, 255, 3);
    frame();
    // White at 128 of 255 over black gives 128 in each channel.
    expectColour(120, 150, Rgb { 128, 128, 128 });
    // Over blue the same white adds 128 to red and green, while blue stays at 255. That needs the
    // blue sprite to be drawn first.
    expectColour(170, 150, Rgb { 128, 128, 255 });
    expectColour(220, 150, kBlue);
    // The corners can differ: alpha 0 on the right fades to nothing there.
    ZanUINodeSprite* faded = addSprite(300, 400, 101, 10, kWhite);
    faded->setCornerColour(ZanUINodeSprite::kTopRight, channel(255), channel(255), channel(255), 0);
    faded->setCornerColour(ZanUINodeSprite::kBottomRight, channel(255), channel(255), channel(255), 0);
    frame();
    // Alpha falls evenly over 101 pixels. Near the left edge almost all of the white is left,
    // pixel 350 is the exact middle and gives half, and pixel 399 is close to nothing.
    EXPECT_GT(pixel(301, 405).red, 230);
    expectColour(350, 405, Rgb { 128, 128, 128 }, 16);
    EXPECT_LT(pixel(399, 405).red, 20);
}

TEST_F(DisplayTest, TextureIsModulatedByTheCornerColoursAndFlipsAtTheNextSetTexture)
{
    ZanUINodeSprite* sprite = addSprite(100, 100, 64, 32, kWhite);
    // The sprite is white, so the texture's own colours come through. The green sprite below turns
    // a white texture green.
    ZanUITexture* texture = halvesTexture(64, 32, kOpaqueRed, kOpaqueBlue);
    sprite->setTexture(texture, ZanUINodeSprite::kModulate);
    ZanUINodeSprite* tinted = addSprite(200, 100, 64, 32, kGreen);
    tinted->setTexture(halvesTexture(8, 8, kOpaqueWhite, kOpaqueWhite), ZanUINodeSprite::kModulate);
    frame();
    expectColour(110, 116, kRed);
    expectColour(155, 116, kBlue);
    expectColour(230, 116, kGreen);
    // The flip is not applied by itself: setting the texture again, even the same one, works out
    // the coordinates anew.
    sprite->setFlipH(true);
    sprite->setTexture(texture, ZanUINodeSprite::kModulate);
    frame();
    expectColour(110, 116, kBlue);
    expectColour(155, 116, kRed);
}

TEST_F(DisplayTest, AlphaTextureCutsOutTheTransparentPart)
{
    addSprite(0, 0, 480, 696, kBlue, 255, 0);
    ZanUINodeSprite* sprite = addSprite(100, 100, 64, 32, kWhite);
    // The right half is red with alpha 0, so an alpha that got lost would show as red and not as
    // the blue below.
    ZanUITexture* texture = halvesTexture(64, 32, kOpaqueGreen, 0x00FF0000);
    sprite->setTexture(texture, ZanUINodeSprite::kModulate);
    frame();
    // The alpha part has a GL name of its own beside the colour part, given when the frame uploads
    // the texture.
    ASSERT_NE(texture->getAlphaName(), 0u);
    expectColour(110, 116, kGreen);
    expectColour(155, 116, kBlue);
    // Translucent corners fade the opaque part as well.
    sprite->setAlpha(channel(128));
    frame();
    // Half of the green over blue gives 0, 128, 128: the corner alpha and the alpha of the texture
    // work together.
    expectColour(110, 116, Rgb { 0, 128, 128 }, 16);
}

TEST_F(DisplayTest, StretchedCompositeHasNoSeamsAndSkipsEmptyTiles)
{
    // A 3 x 3 composite of 10-pixel tiles in three colours, the centre tile without a piece.
    ZanUITexture* pieces[] = { halvesTexture(16, 16, kOpaqueRed, kOpaqueRed),
        halvesTexture(16, 16, kOpaqueGreen, kOpaqueGreen), halvesTexture(16, 16, kOpaqueWhite, kOpaqueWhite) };
    auto tiles = std::make_unique<ZanUITextureTile[]>(9);
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            // The tile positions are in the composite's own 30 x 30 units, and the sprite
            // stretches them to its box.
            ZanUITextureTile& tile = tiles[static_cast<size_t>(row * 3 + column)];
            tile.texture = row == 1 && column == 1 ? nullptr : pieces[column];
            tile.x = column * 10;
            tile.y = row * 10;
            tile.width = 10;
            tile.height = 10;
        }
    }
    auto* composite = new ZanUITexture(m_display);
    composite->setContent(30, 30, kFixedOne, kFixedOne);
    // The composite takes over the tile array, but the pieces in it are still released by the test
    // at the end.
    composite->setTiles(std::move(tiles), 9);
    addSprite(0, 0, 480, 696, kBlue, 255, 0);
    // 101 x 67 pixels: tile edges fall between pixels unless rounded.
    ZanUINodeSprite* sprite = addSprite(100, 100, 101, 67, kWhite);
    sprite->setTexture(composite, ZanUINodeSprite::kModulate);
    frame();
    const Rgb columns[] = { kRed, kGreen, kWhite };
    // Column edges at 33.67 and 67.33 round to 34 and 67; row edges at 22.33 and 44.67 to 22 and 45.
    const LONG columnStarts[] = { 0, 34, 67 };
    const LONG columnEnds[] = { 34, 67, 101 };
    const LONG rowStarts[] = { 0, 22, 45 };
    const LONG rowEnds[] = { 22, 45, 67 };
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            // The centre tile has no texture, so the blue background has to show through it.
            Rgb expected = row == 1 && column == 1 ? kBlue : columns[column];
            for (LONG y = rowStarts[row]; y < rowEnds[row]; ++y) {
                for (LONG x = columnStarts[column]; x < columnEnds[column]; ++x) {
                    Rgb actual = pixel(100 + x, 100 + y);
                    // Looks at each pixel of the nine tiles, because a seam can be one pixel wide.
                    // Stopping at the first bad pixel keeps the output short, and the wide
                    // tolerance of 40 still tells the colours apart.
                    ASSERT_TRUE(velmora::test::near(actual, expected, 40))
                        << "tile " << row << "," << column << " at " << x << "," << y << ": " << describe(actual);
                }
            }
        }
    }
    expectColour(99, 130, kBlue);
    // 100 + 101 = 201 is the first pixel to the right of the sprite.
    expectColour(201, 130, kBlue);
    // The order matters: the sprite lets go of the composite, then the composite goes, and the
    // pieces come last because its tiles point to them.
    sprite->setTexture(nullptr, ZanUINodeSprite::kModulate);
    composite->release();
    for (ZanUITexture* piece : pieces)
        piece->release();
}

TEST_F(DisplayTest, TexturesMadeOnAnotherThreadAreUploadedAtTheNextFrame)
{
    std::mutex handOver;
    std::vector<ZanUITexture*> made;
    ZanUITexture* releasedBeforeUpload = nullptr;
    // This thread has no GL context, so making a texture there can do no more than keep the pixels
    // for a later upload.
    std::thread producer([&] {
        for (std::uint32_t colour : { kOpaqueRed, kOpaqueGreen, kOpaqueBlue }) {
            ZanUITexture* texture = halvesTexture(16, 16, colour, colour);
            std::lock_guard lock(handOver);
            made.push_back(texture);
        }
        // Made and released before a frame ran, so the next frame must not come across it among
        // the textures to upload.
        releasedBeforeUpload = halvesTexture(16, 16, kOpaqueWhite, kOpaqueWhite);
        releasedBeforeUpload->release();
    });
    // After the join the test thread is the one left using the list, so it reads it without the
    // lock.
    producer.join();
    ASSERT_EQ(made.size(), 3u);
    std::vector<ZanUINodeSprite*> sprites;
    for (size_t index = 0; index < made.size(); ++index) {
        // Name 0 shows that no GL texture exists before the frame.
        EXPECT_EQ(made[index]->getColourName(), 0u);
        ZanUINodeSprite* sprite = addSprite(static_cast<LONG>(100 + 50 * index), 100, 40, 40, kWhite);
        sprite->setTexture(made[index], ZanUINodeSprite::kModulate);
        sprites.push_back(sprite);
    }
    frame();
    expectColour(110, 110, kRed);
    expectColour(160, 110, kGreen);
    expectColour(210, 110, kBlue);
    // Released on another thread after the upload: its name is deleted at the next frame.
    GLuint name = made[1]->getColourName();
    EXPECT_EQ(glIsTexture(name), GL_TRUE);
    // The sprite lets go first, so the release on the other thread is not of a texture that is
    // still shown.
    sprites[1]->setTexture(nullptr, ZanUINodeSprite::kModulate);
    // There is no context on this thread either, so the GL name cannot be deleted here and has to
    // wait for a frame on the test thread.
    std::thread([&] { made[1]->release(); }).join();
    frame();
    EXPECT_EQ(glIsTexture(name), GL_FALSE);
}

// Mesa hands a deleted name out again only when told to.
class NameReuseTest : public DisplayTest {
protected:
    void SetUp() override
    {
        // Has to be set before the base class makes the context, because Mesa reads it when it
        // sets up.
        setenv("force_gl_names_reuse", "true", 1);
        DisplayTest::SetUp();
    }
};

TEST_F(NameReuseTest, ANameThatGlHandsOutAgainIsBoundAfresh)
{
    ZanUINodeSprite* sprite = addSprite(100, 100, 40, 40, kWhite);
    ZanUITexture* first = halvesTexture(16, 16, kOpaqueRed, kOpaqueRed);
    sprite->setTexture(first, ZanUINodeSprite::kModulate);
    frame();
    expectColour(110, 110, kRed);
    GLuint name = first->getColourName();
    // The name is freed at the next frame and not here, so the new textures below are already
    // waiting when that frame begins. The frame must delete first and upload afterwards for the
    // name to come round again.
    sprite->setTexture(nullptr, ZanUINodeSprite::kModulate);
    first->release();
    // The first of the new textures gets the freed name; were it still counted as bound on the unit, its pixels
    // would go to no texture of its own and the sprite would draw untextured.
    ZanUITexture* second = halvesTexture(16, 16, kOpaqueGreen, kOpaqueGreen);
    sprite->setTexture(second, ZanUINodeSprite::kModulate);
    ZanUINodeSprite* other = addSprite(200, 100, 40, 40, kWhite);
    other->setTexture(halvesTexture(16, 16, kOpaqueBlue, kOpaqueBlue), ZanUINodeSprite::kModulate);
    frame();
    // Shows that the name really was handed out again; without that the colours below would prove
    // nothing about binding.
    EXPECT_EQ(second->getColourName(), name);
    expectColour(110, 110, kGreen);
    expectColour(210, 110, kBlue);
}

TEST_F(DisplayTest, DecodedImagesKeepAlphaOnlyWhenTranslucent)
{
    std::string opaque
        = velmora::test::pngOf(600, 300, [](unsigned x, unsigned) { return x < 300 ? kOpaqueRed : kOpaqueGreen; });
    std::string translucent
        = velmora::test::pngOf(32, 32, [](unsigned x, unsigned) { return x < 16 ? kOpaqueWhite : 0x00000000u; });
    // The sides come down to powers of two, 600 to 512 and 300 to 256. The image fills the
    // texture, so its extent is the full 1.
    ZanUITexture* large = textureFromPng(opaque, 0);
    ZanUITexture* cut = textureFromPng(translucent, 0);
    ASSERT_NE(large, nullptr);
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(large->getWidth(), 512u);
    EXPECT_EQ(large->getHeight(), 256u);
    EXPECT_EQ(large->getExtentU(), kFixedOne);
    addSprite(0, 0, 480, 696, kBlue, 255, 0);
    // A sprite of size 0 takes its size from the texture, so the red half ends at 512 / 2 = 256,
    // between the checks at 100 and 400.
    ZanUINodeSprite* shown = addSprite(0, 0, 0, 0, kWhite);
    shown->setTexture(large, ZanUINodeSprite::kModulate);
    ZanUINodeSprite* cutOut = addSprite(0, 300, 0, 0, kWhite);
    cutOut->setTexture(cut, ZanUINodeSprite::kModulate);
    frame();
    // An opaque image gets no alpha texture. The check comes after the frame, because before the
    // upload the name would be 0 in either case.
    EXPECT_EQ(large->getAlphaName(), 0u);
    EXPECT_NE(cut->getAlphaName(), 0u);
    expectColour(100, 100, kRed);
    expectColour(400, 100, kGreen);
    expectColour(4, 310, kWhite);
    // x = 28 lies in the transparent right half, which starts at 16, so the background shows.
    expectColour(28, 310, kBlue);
}

TEST_F(DisplayTest, BadImagesMakeNoTexture)
{
    std::string png = velmora::test::pngOf(8, 8, [](unsigned, unsigned) { return kOpaqueRed; });
    // Cut in half, not an image at all, and a header that claims 100000 x 100000 pixels (the decoder refuses it
    // before it allocates anything of that size).
    const std::string inputs[] = { png.substr(0, png.size() / 2), std::string("not an image at all"),
        velmora::test::pngHeaderOf(100000, 100000) };
    for (const std::string& input : inputs) {
        // Starts as S_OK, so a failure seen below must have come from the call. Passing the
        // pointer also keeps the helper from expecting success.
        HRESULT result = S_OK;
        ZanUITexture* texture = textureFromPng(input, 0, 0, 0, ZanUIDisplay::kSizeExact, &result);
        EXPECT_TRUE(FAILED(result));
        EXPECT_EQ(texture, nullptr);
    }
    // A refused image must leave nothing behind that the next frame would try to upload.
    frame();
}

TEST_F(DisplayTest, BottomUpBitmapBecomesATopDownTexture)
{
    // 3 x 2 pixels in RGBA 5-5-5-1, rows of four (one pixel of fill, green here, after the odd width); the first
    // row in memory is the bottom one.
    constexpr WORD kRed = 0xF801;
    // Five bits each for red, green and blue, then one for alpha: 0xF801 is 11111 00000 00000 1,
    // red, and 0x003F is 00000 00000 11111 1, blue. Inside this test these names hide the colours
    // of the same name above.
    constexpr WORD kBlue = 0x003F;
    constexpr WORD kFill = 0x07C1;
    // Rows of a bitmap are filled up to 4 bytes: three pixels of 2 bytes are 6, so a fourth pixel
    // follows.
    const WORD bitmap[] = { kRed, kRed, kRed, kFill, kBlue, kBlue, kBlue, kFill };
    ZanUITexture* texture = nullptr;
    ASSERT_EQ(m_display->createTextureFromDib(bitmap, 3, 2, &texture), S_OK);
    EXPECT_EQ(texture->getWidth(), 3u);
    // The texture is 4 wide and the image uses 3 of it, so the sprite must stop at three quarters
    // or the fill pixel is drawn.
    EXPECT_EQ(texture->getExtentU(), 3 * kFixedOne / 4);
    // 60 x 40 shows a bitmap pixel as 20 x 20: y = 104 is in the top row, y = 136 in the bottom
    // one and x = 150 in the last column.
    ZanUINodeSprite* sprite = addSprite(100, 100, 60, 40, kWhite);
    sprite->setTexture(texture, ZanUINodeSprite::kModulate);
    frame();
    Rgb top = pixel(110, 104);
    Rgb bottom = pixel(110, 136);
    EXPECT_GT(top.blue, 200) << describe(top);
    EXPECT_LT(top.red, 60) << describe(top);
    EXPECT_GT(bottom.red, 200) << describe(bottom);
    EXPECT_LT(bottom.blue, 60) << describe(bottom);
    EXPECT_LT(pixel(150, 104).green, 40) << "the fill pixel shows";
}

// The texture environment is a state of the texture unit, not of a texture. If the decal setting
// stayed on, the next sprite would show its white texture unchanged instead of red.
TEST_F(DisplayTest, DecalUploadLeavesTheSpritesModulating)
{
    std::string white = velmora::test::pngOf(8, 8, [](unsigned, unsigned) { return kOpaqueWhite; });
    ZanUINodeSprite* decal = addSprite(100, 100, 40, 40, kWhite);
    decal->setTexture(textureFromPng(white, ZanUIDisplay::kTextureDecal), ZanUINodeSprite::kModulate);
    // Draws the decal texture in a frame of its own, so the tinted sprite comes to a unit that has
    // already been used for it.
    frame();
    ZanUINodeSprite* tinted = addSprite(200, 100, 40, 40, kRed);
    tinted->setTexture(halvesTexture(8, 8, kOpaqueWhite, kOpaqueWhite), ZanUINodeSprite::kModulate);
    frame();
    expectColour(210, 110, kRed);
}

// The listeners write to one shared log, so the order between them can be checked too. The log
// belongs to the test and has to outlive them.
class RecordingListener : public IZanOrientationChangeLisener {
public:
    RecordingListener(std::string name, std::vector<std::string>* log)
        : m_name(std::move(name))
        , m_log(log)
    {
    }
    void onOrientationChanged(bool landscape) override
    {
        m_log->push_back(m_name + (landscape ? " landscape" : " portrait"));
    }

private:
    std::string m_name;
    std::vector<std::string>* m_log;
};

TEST_F(DisplayTest, OrientationChangeCallsEachListenerOnceAndSkipsThatFrame)
{
    std::vector<std::string> log;
    RecordingListener first("first", &log);
    RecordingListener second("second", &log);
    m_display->addOrientationListener(&first);
    m_display->addOrientationListener(&second);
    // Adding the first listener again must neither call it twice nor change its place in the
    // order.
    m_display->addOrientationListener(&first);
    ZanUINodeSprite* sprite = addSprite(100, 100, 40, 40, kRed);
    frame();
    // The sprite turns green before the skipped frame, so red or green at its place tells whether
    // that frame was drawn.
    sprite->setCornerColours(0, channel(255), 0, kFixedOne);
    // The argument forces the change: the screen has not turned, and the listeners hear "portrait"
    // again.
    m_display->checkOrientation(true);
    // Cleared here, so the flag found set below must come from the frame that was skipped.
    setRedrawNeeded(false);
    frame();
    EXPECT_EQ(log, (std::vector<std::string> { "first portrait", "second portrait" }));
    // Not drawn: the last frame is still there, and the next frame is asked for.
    expectColour(110, 110, kRed);
    EXPECT_TRUE(isRedrawNeeded());
    frame();
    expectColour(110, 110, kGreen);
    // The frame that draws again does not repeat the notification.
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(DisplayTest, TurnedScreenGetsASurfaceOfTheNewWindowSize)
{
    std::vector<std::string> log;
    RecordingListener listener("listener", &log);
    m_display->addOrientationListener(&listener);
    ASSERT_TRUE(velmora::platform::setScreenSize(SIZE { 800, 480 }));
    m_display->requestWindowPlacement();
    // No forcing is needed here, because the screen size really has changed.
    m_display->checkOrientation(false);
    EXPECT_TRUE(m_display->isLandscape());
    frame();
    EXPECT_EQ(log, std::vector<std::string> { "listener landscape" });
    EXPECT_EQ(width(), 800);
    EXPECT_EQ(height(), 376);
    // Asks EGL itself, because the display could report the new width while still drawing on a
    // surface of the old size.
    EGLint surfaceWidth = 0;
    eglQuerySurface(eglGetCurrentDisplay(), eglGetCurrentSurface(EGL_DRAW), EGL_WIDTH, &surfaceWidth);
    EXPECT_EQ(surfaceWidth, 800);
    // Ends exactly in the corner of the new window, 700 + 100 = 800 and 300 + 76 = 376, where a
    // surface of the old width would have no pixels.
    addSprite(700, 300, 100, 76, kGreen);
    frame();
    expectColour(799, 375, kGreen);
    expectColour(699, 375, kBlack);
}

TEST_F(DisplayTest, ForcedLandscapeTurnsTheScreenAndBackUnlessTheSlideKeyHoldsIt)
{
    m_display->setForcedLandscape(true);
    EXPECT_EQ(velmora::platform::screenSize().cx, 800);
    // Lets the display take note of the turned screen before it is asked to turn it back.
    m_display->checkOrientation(false);
    m_display->setForcedLandscape(false);
    EXPECT_EQ(velmora::platform::screenSize().cx, 480);

    ASSERT_EQ(regSetDword(L"System\\GDI\\Rotation", L"SlideKey", 1), ERROR_SUCCESS);
    m_display->checkOrientation(false);
    m_display->setForcedLandscape(true);
    m_display->checkOrientation(false);
    m_display->setForcedLandscape(false);
    // The calls are the same as in the first half, but with the registry value set the screen
    // stays in landscape after the forcing ends.
    EXPECT_EQ(velmora::platform::screenSize().cx, 800);
}

} // namespace

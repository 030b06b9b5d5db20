// The component factory on a real display (headless Mesa): images decoded from files, fitted to a size, fetched
// over HTTP from a loopback server and rendered from stretch templates; a background load on the real deferred
// call queue that a drawn frame then shows.
#include "GlTestDisplay.h"
#include "TestImages.h"
#include "framework/base/AsyncCallQueue.h"
#include "framework/ui/FixedPoint.h"
#include "framework/ui/StretchTemplateStore.h"
#include "framework/ui/TextureCache.h"
#include "framework/ui/ZanUIComponentFactory.h"
#include "framework/ui/ZanUIEffectManager.h"
#include "framework/ui/ZanUINodeSprite.h"
#include "framework/widgets/UIComponentShapeButton.h"
#include "framework/widgets/ZanUIComponentImage.h"
#include "support/LoopbackHttpServer.h"

#include <chrono>
#include <string>
#include <thread>

namespace {

using velmora::test::GlTestDisplay;
using velmora::test::near;
using velmora::test::pngOf;
using velmora::test::Rgb;

// Widens byte by byte, which is right for ASCII only; the file names and loopback URLs used here
// are.
std::wstring wide(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

class ComponentFactoryTest : public GlTestDisplay {
protected:
    // An ASSERT that fails here leaves the later members null, and TearDown() copes with that. The
    // factory comes last because it is given the display, the queue, the effects and the
    // templates.
    void SetUp() override
    {
        GlTestDisplay::SetUp();
        ASSERT_EQ(ZanUIEffectManager::create(&m_effects), S_OK);
        ASSERT_EQ(AsyncCallQueue::create(&m_queue), S_OK);
        m_templates = new StretchTemplateStore(m_display);
        ASSERT_EQ(
            ZanUIComponentFactory::create(&m_factory, m_display, nullptr, m_queue, m_effects, nullptr, m_templates),
            S_OK);
    }
    void TearDown() override
    {
        // The queue goes first, while the display, templates and factory that its background
        // requests work with still exist.
        if (m_queue) m_queue->destroy();
        delete m_templates;
        // The scene gives its textures back before the cache goes.
        if (m_display) m_display->destroy();
        // Cleared because the base's TearDown() still runs and must not find a pointer to a
        // destroyed display.
        m_display = nullptr;
        if (m_factory) m_factory->destroy();
        if (m_effects) m_effects->destroy();
        GlTestDisplay::TearDown();
    }

    // Writes a one-colour PNG below the device's root and returns the path as the factory takes
    // it: "red.png" becomes \images\red.png.
    std::wstring imageFile(const std::string& name, unsigned width, unsigned height, std::uint32_t argb)
    {
        m_device.write("images/" + name, pngOf(width, height, [argb](unsigned, unsigned) { return argb; }));
        return L"\\images\\" + wide(name);
    }
    // Width and height 0 leave the image at its natural size. The cast is unchecked, so the kind
    // must be one that makes a ZanUIComponentImage. The caller either adds the result to the scene
    // or releases it.
    ZanUIComponentImage* createImage(UINT kind, const std::wstring& name, LONG width = 0, LONG height = 0,
        UINT sizeMode = 0, bool background = false)
    {
        ZanUIComponentDesc desc;
        desc.kind = kind;
        desc.imageNames = { name };
        desc.width = fixedFromInt(width);
        desc.height = fixedFromInt(height);
        desc.sizeMode = sizeMode;
        // show() relies on this: with left and top alignment the position is the box's corner, not
        // its centre.
        desc.alignment = ZanUINode::kAlignLeft | ZanUINode::kAlignTop;
        ZanUIComponent* component = nullptr;
        EXPECT_EQ(m_factory->createComponent(desc, &component, background), S_OK);
        return static_cast<ZanUIComponentImage*>(component);
    }
    // Shown with its box's top-left corner at the window pixel.
    void show(ZanUIComponent* component, LONG left, LONG top)
    {
        // The root's origin is the middle of the window, so half the window's size is taken off
        // the pixel coordinates.
        component->setPosition(fixedFromInt(left - width() / 2), fixedFromInt(top - height() / 2), 0);
        m_display->getRoot()->addChild(component);
    }
    // The background test waits with this, as it also ticks the effects; plain frame() only draws,
    // which is enough once the images are loaded.
    void uiFrame()
    {
        m_effects->tick();
        frame();
    }

    ZanUIEffectManager* m_effects = nullptr;
    AsyncCallQueue* m_queue = nullptr;
    StretchTemplateStore* m_templates = nullptr;
    ZanUIComponentFactory* m_factory = nullptr;
};

TEST_F(ComponentFactoryTest, ImagesFromFilesFittedAndFromTemplates)
{
    std::wstring red = imageFile("red.png", 64, 32, 0xFFFF0000);
    ZanUIComponentImage* natural = createImage(ZanUIComponentDesc::kImage, red);
    EXPECT_EQ(natural->getWidth(), fixedFromInt(64));
    EXPECT_EQ(natural->getHeight(), fixedFromInt(32));
    // Fitted into 100 x 100 with its aspect kept, the image takes the fitted size. (A texture is cached by name and
    // flags, so the fitted one is another file.)
    std::wstring other = imageFile("other.png", 64, 32, 0xFFFF0000);
    // The width limits the fit: 100 / 64 scales the height of 32 to 50.
    ZanUIComponentImage* fitted
        = createImage(ZanUIComponentDesc::kImage, other, 100, 100, ZanUIDisplay::kSizeKeepAspect);
    EXPECT_EQ(fitted->getWidth(), fixedFromInt(100));
    EXPECT_EQ(fitted->getHeight(), fixedFromInt(50));

    // Columns 0 to 9 are red, column 10 is green and columns 11 to 20 are blue, matching the
    // template's 10, 1 and 10 pixel columns, so a pixel's colour tells which part was drawn there.
    m_device.write("res/bar.png", pngOf(21, 30, [](unsigned x, unsigned) {
        return x < 10 ? 0xFFFF0000u : x < 11 ? 0xFF00FF00u : 0xFF0000FFu;
    }));
    m_device.write("res/StretchTemplates.txt", "bar:bar.png|10:no,1:repeat,10:no|30:no\r\n");
    ASSERT_EQ(m_templates->load(L"\\res\\StretchTemplates.txt", L"\\res"), S_OK);
    // The name asks for the template at 100 x 30. The two fixed ends keep 10 pixels each and the
    // single green column is repeated over the 80 between them, which makes three tiles.
    ZanUIComponentImage* bar = createImage(ZanUIComponentDesc::kImage, L"<bar>(100,30)");
    EXPECT_EQ(bar->getWidth(), fixedFromInt(100));
    EXPECT_EQ(bar->getTexture()->getTileCount(), 3);

    // A plain backdrop over the whole window gives the pixels outside the images a known colour.
    addSprite(0, 0, width(), height(), Rgb {}, 255, 0);
    show(natural, 10, 10);
    show(fitted, 10, 100);
    show(bar, 10, 200);
    frame();
    // 64 x 32 at (10, 10) covers x 10 to 73 and y 10 to 41, so this is its last pixel and x = 74
    // is already outside. The fitted image ends at (109, 149) in the same way.
    EXPECT_TRUE(near(pixel(73, 41), Rgb { 255, 0, 0 }));
    EXPECT_TRUE(near(pixel(74, 20), Rgb {}));
    EXPECT_TRUE(near(pixel(109, 149), Rgb { 255, 0, 0 }));
    EXPECT_TRUE(near(pixel(50, 151), Rgb {}));
    // From x = 10 the bar is red up to 19, green from 20 to 99 and blue from 100 to 109.
    EXPECT_TRUE(near(pixel(15, 215), Rgb { 255, 0, 0 }));
    EXPECT_TRUE(near(pixel(60, 215), Rgb { 0, 255, 0 }));
    EXPECT_TRUE(near(pixel(105, 215), Rgb { 0, 0, 255 }));
    EXPECT_TRUE(near(pixel(110, 215), Rgb {}));
}

TEST_F(ComponentFactoryTest, RemoteImagesOnlyFromAWholeAnswer)
{
    velmora::test::LoopbackHttpServer server;
    std::string png = pngOf(30, 10, [](unsigned, unsigned) { return 0xFF336699u; });
    server.on("/photo.png", { 200, {}, png });
    // The 404 carries a valid PNG, so the missing texture below must come from the status and not
    // from a failed decode.
    server.on("/gone.png", { 404, {}, png });
    ZanUIComponentImage* photo = createImage(ZanUIComponentDesc::kRemoteImage, wide(server.url("/photo.png")));
    ASSERT_NE(photo->getTexture(), nullptr);
    EXPECT_EQ(photo->getWidth(), fixedFromInt(30));
    ZanUIComponentImage* gone = createImage(ZanUIComponentDesc::kRemoteImage, wide(server.url("/gone.png")));
    EXPECT_EQ(gone->getTexture(), nullptr);
    // A URL is no file name for kind 1.
    ZanUIComponentImage* local = createImage(ZanUIComponentDesc::kImage, wide(server.url("/local.png")));
    EXPECT_EQ(local->getTexture(), nullptr);
    EXPECT_EQ(server.requestCount("/local.png"), 0u);

    // Kind 12 fetches only its second image.
    std::wstring colour = imageFile("colour.png", 40, 20, 0xFF00FF00);
    ZanUIComponentDesc desc;
    desc.kind = ZanUIComponentDesc::kRemoteShapeButton;
    desc.imageNames = { colour, wide(server.url("/photo.png")) };
    UINT flags = ZanUIDisplay::kTextureNearest;
    // The parameter is a pointer to the flags, so the variable has to outlive the call; the load
    // isn't in the background, so a local will do.
    desc.parameter = &flags;
    ZanUIComponent* component = nullptr;
    ASSERT_EQ(m_factory->createComponent(desc, &component, false), S_OK);
    auto* shape = static_cast<UIComponentShapeButton*>(component);
    ASSERT_NE(shape->getColourTexture(), nullptr);
    ASSERT_NE(shape->getMaskTexture(), nullptr);
    // The cache counts by name and flags together; finding the colour image under these flags
    // shows that they reached the load.
    EXPECT_EQ(TextureCache::getInstance()->getCount(colour, flags), 1u);
    // One request was for photo and one for this mask: the texture photo still holds doesn't spare
    // the second fetch.
    EXPECT_EQ(server.requestCount("/photo.png"), 2u);
    // None of these joined the scene, so the display won't free them and the test has to.
    for (ZanUIComponent* made : { static_cast<ZanUIComponent*>(photo), static_cast<ZanUIComponent*>(gone),
             static_cast<ZanUIComponent*>(local), component })
        made->release();
}

TEST_F(ComponentFactoryTest, BackgroundLoadShowsAtAFrameAfterItsDecode)
{
    std::wstring blue = imageFile("blue.png", 50, 40, 0xFF0000FF);
    addSprite(0, 0, width(), height(), Rgb {}, 255, 0);
    ZanUIComponentImage* image = createImage(ZanUIComponentDesc::kImage, blue, 0, 0, 0, true);
    show(image, 100, 100);
    // Shown before its image exists: it draws nothing.
    uiFrame();
    EXPECT_TRUE(near(pixel(120, 120), Rgb {}));
    // Waits for at least 5 seconds in the worst case, but stops as soon as the texture is there.
    // Frames must go on meanwhile, because the image gets its texture during one.
    for (int attempt = 0; attempt < 500 && image->getTexture() == nullptr; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        uiFrame();
    }
    ASSERT_NE(image->getTexture(), nullptr);
    EXPECT_EQ(image->getWidth(), fixedFromInt(50));
    // Draws once more, so the check doesn't depend on whether the loop's last frame already had
    // the image in it.
    frame();
    EXPECT_TRUE(near(pixel(120, 120), Rgb { 0, 0, 255 }));
    EXPECT_TRUE(near(pixel(151, 120), Rgb {}));
}

} // namespace

// Textures loaded by name through the factory on a real display (headless Mesa): decoded once and shared through
// the cache, bad files refused, remote images from a loopback server, and an image button that draws its images and
// changes them under the stylus.
#include "GlTestDisplay.h"
#include "TestClock.h"
#include "TestImages.h"
#include "framework/ui/FixedPoint.h"
#include "framework/ui/TextureCache.h"
#include "framework/ui/ZanUIComponentButton.h"
#include "framework/ui/ZanUIComponentFactory.h"
#include "framework/ui/ZanUIEffectManager.h"
#include "framework/ui/ZanUIInputManager.h"
#include "support/IsolatedNetwork.h"
#include "support/LoopbackHttpServer.h"

#include <string>

namespace {

using velmora::test::GlTestDisplay;
using velmora::test::near;
using velmora::test::pngOf;
using velmora::test::Rgb;

// Adds a component factory to the display that the base fixture sets up. The base has to be set up
// first, because the factory is created on its display, and torn down last.
class TextureLoadTest : public GlTestDisplay {
protected:
    void SetUp() override
    {
        GlTestDisplay::SetUp();
        ASSERT_EQ(ZanUIComponentFactory::create(&m_factory, m_display), S_OK);
    }
    void TearDown() override
    {
        // The scene gives its textures back before the cache goes.
        if (m_display) m_display->destroy();
        // Cleared so that the teardown that follows does not find a pointer to a destroyed
        // display.
        m_display = nullptr;
        if (m_factory) m_factory->destroy();
        GlTestDisplay::TearDown();
    }

    // A file of one colour on the device.
    std::wstring imageFile(const std::string& name, unsigned width, unsigned height, std::uint32_t argb)
    {
        // The colour function ignores the coordinates, so every pixel has the same value. The file
        // is written as images/red.png, for instance, and the name returned for loading it is
        // \images\red.png. Widening the name character by character is enough for ASCII names
        // only.
        m_device.write("images/" + name, pngOf(width, height, [argb](unsigned, unsigned) { return argb; }));
        return L"\\images\\" + std::wstring(name.begin(), name.end());
    }

    ZanUIComponentFactory* m_factory = nullptr;
};

// Two loads with the same name and flags must give one object with a count of two, and each
// release must take one off.
TEST_F(TextureLoadTest, DecodedOnceAndShared)
{
    std::wstring name = imageFile("red.png", 37, 20, 0xFFFF0000);
    TextureCache* cache = TextureCache::getInstance();
    ZanUITexture* first = nullptr;
    ZanUITexture* second = nullptr;
    // An ASSERT, not an EXPECT, because the pointer is dereferenced below.
    ASSERT_EQ(m_factory->loadTexture(name, 0, &first, false, 0, 0, ZanUIDisplay::kSizeExact), S_OK);
    ASSERT_EQ(m_factory->loadTexture(name, 0, &second, false, 0, 0, ZanUIDisplay::kSizeExact), S_OK);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->getWidth(), 37u);
    EXPECT_EQ(first->getHeight(), 20u);
    EXPECT_EQ(first->getImageName(), name);
    // The cache counts by name and flags together, so the repeating texture loaded next leaves
    // this count alone.
    EXPECT_EQ(cache->getCount(name, 0), 2u);

    // Other flags are another texture.
    ZanUITexture* repeating = nullptr;
    ASSERT_EQ(m_factory->loadTexture(name, ZanUIDisplay::kTextureRepeat, &repeating, false, 0, 0, 0), S_OK);
    EXPECT_NE(repeating, first);
    frame();
    // GL never generates 0 as a texture name, so a nonzero value after a frame shows that a GL
    // texture exists.
    EXPECT_NE(first->getColourName(), 0u);

    EXPECT_EQ(cache->release(first), S_OK);
    EXPECT_EQ(cache->getCount(name, 0), 1u);
    EXPECT_EQ(cache->release(second), S_OK);
    EXPECT_EQ(cache->getCount(name, 0), 0u);
    // Both pointers are the same object and its count is already 0, so this is one release too
    // many and must be reported as a failure.
    EXPECT_EQ(cache->release(second), E_FAIL);
    EXPECT_EQ(cache->release(repeating), S_OK);
}

TEST_F(TextureLoadTest, BadNamesAndFilesMakeNoTexture)
{
    // The signature (8 bytes) and the header chunk (25 bytes) fit into the 80 bytes kept, so the
    // cut file still begins like a proper PNG of 64 x 64.
    m_device.write("images/cut.png", pngOf(64, 64, [](unsigned, unsigned) { return 0xFF00FF00u; }).substr(0, 80));
    struct Case {
        std::wstring name;
        bool remote;
        HRESULT expected;
    };
    const Case cases[] = {
        { L"", false, E_INVALIDARG },
        { L"\\images\\cut.png", false, E_FAIL },
        { L"\\images\\none.png", false, E_FAIL },
        // A factory without stretch templates renders none.
        { L"<Background>(100,30)", false, E_FAIL },
        { L"http://127.0.0.1:9/refused.png", true, E_FAIL },
    };
    for (const Case& entry : cases) {
        ZanUITexture* texture = nullptr;
        HRESULT result = m_factory->loadTexture(entry.name, 0, &texture, entry.remote, 0, 0, 0);
        // E_FAIL in the table stands for any failure code; only the invalid argument is compared
        // exactly.
        if (entry.expected == E_FAIL) {
            EXPECT_TRUE(FAILED(result)) << std::string(entry.name.begin(), entry.name.end());
        } else {
            EXPECT_EQ(result, entry.expected) << std::string(entry.name.begin(), entry.name.end());
        }
        // A failed load must leave the output pointer null and no count in the cache under that
        // name.
        EXPECT_EQ(texture, nullptr);
        EXPECT_EQ(TextureCache::getInstance()->getCount(entry.name, 0), 0u);
    }
    // The file does not exist either, so E_INVALIDARG shows that the null output pointer is
    // noticed before the missing file counts.
    EXPECT_EQ(m_factory->loadTexture(L"\\images\\none.png", 0, nullptr, false, 0, 0, 0), E_INVALIDARG);
}

TEST_F(TextureLoadTest, RemoteImagesOnlyFromAWholeAnswer)
{
    velmora::test::LoopbackHttpServer server;
    std::string png = pngOf(30, 10, [](unsigned, unsigned) { return 0xFF336699u; });
    server.on("/map.png", { 200, {}, png });
    // The body is the same good PNG as above, so only the status can make this load fail.
    server.on("/error.png", { 500, {}, png });
    server.on("/empty.png", { 200, {}, "" });
    auto load = [this](const std::string& url, ZanUITexture** texture) {
        return m_factory->loadTexture(std::wstring(url.begin(), url.end()), 0, texture, true, 0, 0, 0);
    };
    ZanUITexture* map = nullptr;
    ASSERT_EQ(load(server.url("/map.png"), &map), S_OK);
    EXPECT_EQ(map->getWidth(), 30u);
    ZanUITexture* again = nullptr;
    ASSERT_EQ(load(server.url("/map.png"), &again), S_OK);
    EXPECT_EQ(again, map);
    // Still one request after two loads: the second was answered from the cache.
    EXPECT_EQ(server.requestCount("/map.png"), 1u);

    // An error page is no image, even when its body would decode; nor is an empty body or a missing one.
    for (const char* path : { "/error.png", "/empty.png", "/missing.png" }) {
        ZanUITexture* texture = nullptr;
        EXPECT_TRUE(FAILED(load(server.url(path), &texture))) << path;
        EXPECT_EQ(texture, nullptr);
    }
    // Two loads took two references to the one texture, so it is released twice.
    TextureCache::getInstance()->release(map);
    TextureCache::getInstance()->release(again);
}

TEST_F(TextureLoadTest, RemoteImagesNeedANetwork)
{
    // The result has three states: empty when no isolated network could be made, which skips the
    // test, otherwise true or false for the check itself.
    std::optional<bool> refused = velmora::test::runInIsolatedNetwork({}, [this] {
        ZanUITexture* texture = nullptr;
        return m_factory->loadTexture(L"http://127.0.0.1:9/map.png", 0, &texture, true, 0, 0, 0) == E_FAIL
            && texture == nullptr;
    });
    if (!refused) GTEST_SKIP() << "no network namespace here";
    EXPECT_TRUE(*refused);
}

// Draws a real button and reads pixels back: blue at rest, yellow while pressed, blue again after
// the stylus lifts, with a white label on top.
TEST_F(TextureLoadTest, ButtonDrawsItsImagesAndChangesThemUnderTheStylus)
{
    velmora::test::TestClock clock;
    ZanUIInputManager* input = nullptr;
    ZanUIEffectManager* effects = nullptr;
    ASSERT_EQ(ZanUIInputManager::create(&input), S_OK);
    ASSERT_EQ(ZanUIEffectManager::create(&effects), S_OK);
    auto* button = new ZanUIComponentButton(m_display, input, effects, m_factory);
    button->createSprites();
    button->setAlignment(ZanUINode::kAlignLeft | ZanUINode::kAlignTop);
    // Positions count from the middle of the window, so half its size is taken off to reach window
    // pixel (100, 100). The 120 x 60 image then covers x 100 to 219 and y 100 to 159.
    button->setPosition(fixedFromInt(100 - width() / 2), fixedFromInt(100 - height() / 2), 0);
    // The first image shows at rest, the second while pressed and the last is the label; the empty
    // names leave the slots between without an image.
    button->loadImages({ imageFile("blue.png", 120, 60, 0xFF0000FF), imageFile("yellow.png", 120, 60, 0xFFFFFF00), L"",
        L"", L"", imageFile("white.png", 20, 20, 0xFFFFFFFF) });
    button->enableInput();
    m_display->getRoot()->addChild(button);
    // One turn of the UI loop. Input is dispatched before the drawing, so a single call after a
    // pointer event is enough to see its effect in the pixels.
    auto uiFrame = [&] {
        clock.advance(33);
        input->dispatch();
        effects->tick();
        frame();
    };
    uiFrame();
    uiFrame();
    EXPECT_TRUE(near(pixel(105, 105), { 0, 0, 255 })) << velmora::test::describe(pixel(105, 105));
    // The label in the middle of the button.
    EXPECT_TRUE(near(pixel(160, 130), { 255, 255, 255 })) << velmora::test::describe(pixel(160, 130));
    // One pixel left of the button's edge, so a button placed too far left would be caught here.
    EXPECT_FALSE(near(pixel(99, 105), { 0, 0, 255 }));

    input->onPointerDown({ 105, 105 });
    uiFrame();
    EXPECT_TRUE(near(pixel(105, 105), { 255, 255, 0 })) << velmora::test::describe(pixel(105, 105));
    input->onPointerUp({ 105, 105 });
    uiFrame();
    EXPECT_TRUE(near(pixel(105, 105), { 0, 0, 255 })) << velmora::test::describe(pixel(105, 105));

    // The button goes before the two managers it was built with.
    button->release();
    effects->destroy();
    input->destroy();
}

} // namespace

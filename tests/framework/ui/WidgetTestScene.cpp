/*
 * Builds a widget scene by hand, runs its frames and takes it apart again. The display comes first
 * because the factory and the root component are made on it, and the managers come before the
 * factory that receives them. Teardown starts with the root, so that widgets have let go of their
 * images before the test's own references are checked.
 */
#include "WidgetTestScene.h"

namespace velmora::test {

void WidgetTestScene::SetUp()
{
    m_display = new ZanUIDisplay;
    m_display->setSizeForTest(kWindowWidth, kWindowHeight);
    ASSERT_EQ(ZanUIInputManager::create(&m_input), S_OK);
    ASSERT_EQ(ZanUIEffectManager::create(&m_effects), S_OK);
    ASSERT_EQ(AsyncCallQueue::create(&m_queue), S_OK);
    ASSERT_EQ(ZanUIComponentFactory::create(&m_factory, m_display, m_input, m_queue, m_effects), S_OK);
    m_root = new ZanUIComponent(m_display);
    m_root->enableInput();
}

void WidgetTestScene::TearDown()
{
    m_root->release();
    // Background loads still queued are dropped.
    m_queue->destroy();
    // Each release must succeed, so a widget that gave back one reference too many makes the test
    // fail here.
    for (ZanUITexture* texture : m_images)
        EXPECT_EQ(TextureCache::getInstance()->release(texture), S_OK);
    m_factory->destroy();
    m_effects->destroy();
    m_input->destroy();
    m_display->destroy();
}

ZanUITexture* WidgetTestScene::image(const std::wstring& name, UINT width, UINT height)
{
    auto* texture = new ZanUITexture(m_display);
    // Extents of one mean that the content fills the whole texture.
    texture->setContent(width, height, kFixedOne, kFixedOne);
    texture->setImageName(name);
    EXPECT_EQ(TextureCache::getInstance()->add(name, 0, texture), S_OK);
    m_images.push_back(texture);
    return texture;
}

void WidgetTestScene::frame(DWORD after)
{
    m_clock.advance(after);
    m_input->dispatch();
    m_effects->tick();
    // The lists start empty in each frame and are dropped afterwards, since nothing is drawn from
    // them.
    ZanUINode::LayerLists lists {};
    m_root->update(lists);
}

void WidgetTestScene::placeAt(ZanUINode* node, LONG left, LONG top, LONG width, LONG height)
{
    node->setAlignment(ZanUINode::kAlignLeft | ZanUINode::kAlignTop);
    node->setSize(fixedFromInt(width), fixedFromInt(height));
    // Positions count from the window's middle: left 0 and top 100 become -240 and -168.
    node->setPosition(fixedFromInt(left - kWindowWidth / 2), fixedFromInt(top - kWindowHeight / 2), 0);
}

void WidgetTestScene::turn(bool landscape)
{
    // The order matters: the screen size changes first, the display then reads it, and only after
    // that is the root told.
    ASSERT_TRUE(velmora::platform::setScreenSize(landscape ? SIZE { 800, 480 } : SIZE { 480, 800 }));
    m_display->checkOrientation(false);
    ASSERT_EQ(m_display->isLandscape(), landscape);
    m_root->onOrientationChanged(landscape);
}

} // namespace velmora::test

// A scene for widget tests without GL: a display that only gives the window size (480 x 536), the input and
// effect managers on the test clock, a deferred call queue, a factory using them, and images that are real
// textures of the display put into the texture cache (they are never uploaded: nothing here draws).
#pragma once

#include "TestClock.h"
#include "framework/base/AsyncCallQueue.h"
#include "framework/ui/FixedPoint.h"
#include "framework/ui/TextureCache.h"
#include "framework/ui/ZanUIComponent.h"
#include "framework/ui/ZanUIComponentFactory.h"
#include "framework/ui/ZanUIDisplay.h"
#include "framework/ui/ZanUIEffectManager.h"
#include "framework/ui/ZanUIInputManager.h"
#include "support/TempDevice.h"

#include <gtest/gtest.h>
#include <platform/window.h>
#include <string>
#include <vector>

namespace velmora::test {

class WidgetTestScene : public ::testing::Test {
protected:
    static constexpr LONG kWindowWidth = 480;
    static constexpr LONG kWindowHeight = 536;

    void SetUp() override;
    void TearDown() override;

    // A texture of that pixel size in the cache under the name, held by the test until the end.
    ZanUITexture* image(const std::wstring& name, UINT width, UINT height);
    // One frame as the UI thread runs it: input, effects, then the visit that draws.
    void frame(DWORD after = 33);
    // The node at a window pixel: its box's top-left corner there (alignment left and top).
    static void placeAt(ZanUINode* node, LONG left, LONG top, LONG width, LONG height);
    // The screen turned (the device's screen size) and the display told.
    void turn(bool landscape);

    TempDevice m_device;
    TestClock m_clock;
    ZanUIDisplay* m_display = nullptr;
    ZanUIInputManager* m_input = nullptr;
    ZanUIEffectManager* m_effects = nullptr;
    AsyncCallQueue* m_queue = nullptr;
    ZanUIComponentFactory* m_factory = nullptr;
    ZanUIComponent* m_root = nullptr;

private:
    std::vector<ZanUITexture*> m_images;
};

} // namespace velmora::test

// A real display on a headless Mesa context: a plain window of the test's own (placed like the main window at
// the first frame), the display initialised on it, and the pixels of the last frame read back.
#pragma once

#include "framework/ui/ZanUIDisplay.h"
#include "framework/ui/ZanUINodeSprite.h"
#include "support/TempDevice.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace velmora::test {

struct Rgb {
    int red = 0;
    int green = 0;
    int blue = 0;
};

// Within the tolerance on every channel (a 5-6-5 surface keeps 5 or 6 bits).
bool near(const Rgb& colour, const Rgb& expected, int tolerance = 12);
std::string describe(const Rgb& colour);

class GlTestDisplay : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // One frame as the frame loop draws it.
    void frame();
    // The colour of a window pixel (origin top-left) in the last frame.
    Rgb pixel(LONG x, LONG y) const;
    // A sprite in window pixels: its top-left corner and size, drawn in the colour (8-bit channels).
    ZanUINodeSprite* addSprite(LONG left, LONG top, LONG width, LONG height, const Rgb& colour, int alpha = 255,
        UINT layer = ZanUINode::kDefaultLayer, ZanUINode* parent = nullptr);
    // A texture of one colour per pixel (0xAARRGGBB), uploaded at the next frame.
    ZanUITexture* makeTexture(UINT width, UINT height, const std::vector<std::uint32_t>& argb);

    LONG width() const { return m_display->getWidth(); }
    LONG height() const { return m_display->getHeight(); }

    TempDevice m_device;
    HWND m_window = nullptr;
    ZanUIDisplay* m_display = nullptr;

private:
    void readBack();

    std::vector<std::uint8_t> m_pixels;
    LONG m_readWidth = 0;
    LONG m_readHeight = 0;
};

// The channel as 16.16.
LONG channel(int value);

} // namespace velmora::test

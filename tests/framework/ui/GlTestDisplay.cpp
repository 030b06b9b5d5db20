/*
 * Sets up COM, a window and a display for each test, and lets the test judge a frame by its
 * colours. A test adds sprites and textures, calls frame, which flushes pending work, renders and
 * copies the viewport into memory, and then asks for single pixels of that copy. Later changes
 * show only after another frame. Tests give positions in window pixels from the top left; these
 * are turned into the display's centred 16.16 coordinates when a sprite is placed, and into GL's
 * rows when a pixel is read.
 */
#include "GlTestDisplay.h"

#include "framework/ui/FixedPoint.h"

#include <GLES/gl.h>
#include <platform/com.h>

namespace velmora::test {

namespace {

constexpr wchar_t kWindowClass[] = L"SceneGraphTestWindow";

// 5-6-5 of an ARGB colour.
WORD rgb565(std::uint32_t argb)
{
    std::uint32_t red = (argb >> 16) & 0xFF;
    std::uint32_t green = (argb >> 8) & 0xFF;
    std::uint32_t blue = argb & 0xFF;
    // Keeps the top 5, 6 and 5 bits: red 255 with green 128 gives 31 << 11 | 32 << 5, or 0xFC00.
    return static_cast<WORD>((red >> 3) << 11 | (green >> 2) << 5 | (blue >> 3));
}

} // namespace

bool near(const Rgb& colour, const Rgb& expected, int tolerance)
{
    return std::abs(colour.red - expected.red) <= tolerance && std::abs(colour.green - expected.green) <= tolerance
        && std::abs(colour.blue - expected.blue) <= tolerance;
}

std::string describe(const Rgb& colour)
{
    return "(" + std::to_string(colour.red) + ", " + std::to_string(colour.green) + ", " + std::to_string(colour.blue)
        + ")";
}

LONG channel(int value)
{
    // Spreads 0 to 255 over 0 to 0xFFFF: 255 gives 65535, just under 1.0.
    return value * 257;
}

void GlTestDisplay::SetUp()
{
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    WNDCLASSW windowClass {};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.lpszClassName = kWindowClass;
    // The result is not checked, as an earlier test may have registered the class; the window's
    // creation is what must succeed.
    RegisterClassW(&windowClass);
    m_window = CreateWindowExW(0, kWindowClass, L"", WS_VISIBLE, 0, 52, 480, 696, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(m_window, nullptr);
    m_display = new ZanUIDisplay;
    ASSERT_EQ(m_display->init(m_window), S_OK);
    // The first frame places the window and applies the orientation; it draws nothing.
    frame();
}

void GlTestDisplay::TearDown()
{
    // googletest calls TearDown even after a failed ASSERT in SetUp, so either may still be null.
    // The display goes before its window.
    if (m_display) m_display->destroy();
    if (m_window) DestroyWindow(m_window);
    CoUninitialize();
}

void GlTestDisplay::frame()
{
    m_display->flushPending();
    m_display->renderFrame();
    readBack();
}

void GlTestDisplay::readBack()
{
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    m_readWidth = viewport[2];
    m_readHeight = viewport[3];
    // Four bytes a pixel, so rows need no padding at GL's default pack alignment.
    m_pixels.assign(static_cast<size_t>(m_readWidth) * m_readHeight * 4, 0);
    glReadPixels(0, 0, m_readWidth, m_readHeight, GL_RGBA, GL_UNSIGNED_BYTE, m_pixels.data());
}

Rgb GlTestDisplay::pixel(LONG x, LONG y) const
{
    EXPECT_TRUE(x >= 0 && y >= 0 && x < m_readWidth && y < m_readHeight) << x << "," << y;
    // EXPECT does not return, so this keeps the index within the buffer.
    if (x < 0 || y < 0 || x >= m_readWidth || y >= m_readHeight) return {};
    // GL's rows run bottom-up.
    size_t offset = (static_cast<size_t>(m_readHeight - 1 - y) * m_readWidth + x) * 4;
    return Rgb { m_pixels[offset], m_pixels[offset + 1], m_pixels[offset + 2] };
}

ZanUINodeSprite* GlTestDisplay::addSprite(
    LONG left, LONG top, LONG width, LONG height, const Rgb& colour, int alpha, UINT layer, ZanUINode* parent)
{
    auto* sprite = new ZanUINodeSprite(m_display, nullptr);
    // Left-top aligned, at window pixels measured from the centre.
    sprite->setAlignment(ZanUINode::kAlignLeft | ZanUINode::kAlignTop);
    // In a window 480 wide, left 0 becomes -240.
    sprite->setPosition(fixedFromInt(left - this->width() / 2), fixedFromInt(top - this->height() / 2), 0);
    sprite->setSize(fixedFromInt(width), fixedFromInt(height));
    sprite->setCornerColours(channel(colour.red), channel(colour.green), channel(colour.blue), channel(alpha));
    sprite->setLayer(layer);
    (parent ? parent : m_display->getRoot())->addChild(sprite);
    return sprite;
}

ZanUITexture* GlTestDisplay::makeTexture(UINT width, UINT height, const std::vector<std::uint32_t>& argb)
{
    // The smallest power of two that holds the width: 5 gives 8, and 8 stays 8.
    UINT textureWidth = 1;
    while (textureWidth < width)
        textureWidth <<= 1;
    UINT textureHeight = 1;
    while (textureHeight < height)
        textureHeight <<= 1;
    auto* colour = new WORD[static_cast<size_t>(textureWidth) * textureHeight]();
    auto* alpha = new BYTE[static_cast<size_t>(textureWidth) * textureHeight]();
    bool translucent = false;
    for (UINT y = 0; y < height; ++y) {
        for (UINT x = 0; x < width; ++x) {
            std::uint32_t value = argb[static_cast<size_t>(y) * width + x];
            colour[static_cast<size_t>(y) * textureWidth + x] = rgb565(value);
            alpha[static_cast<size_t>(y) * textureWidth + x] = static_cast<BYTE>(value >> 24);
            translucent = translucent || (value >> 24) != 0xFF;
        }
    }
    // Only the image's own pixels were checked; the zeroed padding does not make a texture
    // translucent.
    if (!translucent) {
        delete[] alpha;
        alpha = nullptr;
    }
    ZanUITexture* texture = nullptr;
    EXPECT_EQ(
        m_display->createTextureFromRgb565(width, height, textureWidth, textureHeight, colour, alpha, &texture), S_OK);
    return texture;
}

} // namespace velmora::test

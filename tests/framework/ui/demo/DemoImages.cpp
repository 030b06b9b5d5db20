/*
 * Draws the demo's button faces and labels in code and puts them into the texture cache under
 * fixed names. Each image is a function from a pixel to a colour; add runs it over the image,
 * turns the result into a 16-bit colour plane and an 8-bit alpha plane, and makes a texture of
 * them. Buttons then refer to the images by name through buttonImages. The object holds one
 * reference to each texture until its destructor, so the cache must still exist then.
 */
#include "DemoImages.h"

#include "framework/ui/TextureCache.h"
#include "framework/ui/ZanUIComponentButton.h"
#include "framework/ui/ZanUIDisplay.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int kCornerRadius = 14;
constexpr int kBorder = 3;

// The smallest power of two not below the value: 37 gives 64, and 64 stays 64.
unsigned powerOfTwo(int value)
{
    unsigned size = 1;
    while (size < static_cast<unsigned>(value))
        size <<= 1;
    return size;
}

// Keeps the top 5, 6 and 5 bits of red, green and blue: 0x2E7D6B gives 5, 31 and 13, packed as
// 0x2BED.
WORD rgb565(unsigned rgb)
{
    return static_cast<WORD>(((rgb >> 19) & 0x1F) << 11 | ((rgb >> 10) & 0x3F) << 5 | ((rgb >> 3) & 0x1F));
}

// Inside a rectangle with rounded corners, shrunk by the inset.
bool insideRounded(int x, int y, int width, int height, int inset)
{
    // The radius shrinks with the inset (14, or 11 at inset 3), so both outlines share their
    // corner centres and the border is equally wide around the corners.
    int radius = kCornerRadius - inset;
    int left = inset + radius;
    int right = width - 1 - inset - radius;
    int top = inset + radius;
    int bottom = height - 1 - inset - radius;
    if (x < inset || y < inset || x > width - 1 - inset || y > height - 1 - inset) return false;
    // The distances past the corner's centre, 0 along the straight sides, so only the corners are
    // cut. Pixel (0, 0) gives 14 and 14, and 392 is more than 196: outside.
    int dx = x < left ? left - x : (x > right ? x - right : 0);
    int dy = y < top ? top - y : (y > bottom ? y - bottom : 0);
    return dx * dx + dy * dy <= radius * radius;
}

// Inside the triangle pointing right within a square of the label size.
bool insideArrowRight(int x, int y)
{
    constexpr int kTip = DemoImages::kLabelSize - 8;
    constexpr int kBase = 10;
    int half = DemoImages::kLabelSize / 2;
    if (x < kBase || x > kTip) return false;
    // The half height falls in a straight line from half - 4 at the base to 0 at the tip, where
    // only the middle row is left.
    return std::abs(y - half) <= (kTip - x) * (half - 4) / (kTip - kBase);
}

} // namespace

DemoImages::DemoImages(ZanUIDisplay* display)
    : m_display(display)
{
    // The face: a lighter border around the fill; the pressed face is brighter.
    auto face = [](unsigned fill, unsigned border) {
        return [fill, border](int x, int y) -> unsigned {
            // 0 means transparent, so a fill or border of pure black could not be drawn.
            if (!insideRounded(x, y, kButtonWidth, kButtonHeight, 0)) return 0;
            return insideRounded(x, y, kButtonWidth, kButtonHeight, kBorder) ? fill : border;
        };
    };
    add(kButton, kButtonWidth, kButtonHeight, face(0x2E7D6B, 0x8FD1BF));
    add(kButtonPressed, kButtonWidth, kButtonHeight, face(0xE0B040, 0xFFF0C0));
    constexpr int kSize = kLabelSize;
    constexpr unsigned kWhite = 0xF2F5F3;
    add(kArrowRight, kSize, kSize, [](int x, int y) { return insideArrowRight(x, y) ? kWhite : 0u; });
    // The right arrow with x mirrored; the - 1 maps the first column onto the last.
    add(kArrowLeft, kSize, kSize, [](int x, int y) { return insideArrowRight(kSize - 1 - x, y) ? kWhite : 0u; });
    add(kSquare, kSize, kSize, [](int x, int y) {
        // A square outline 6 pixels thick: inside the 6-pixel margin but not inside the 12-pixel
        // one.
        bool outer = x >= 6 && y >= 6 && x < kSize - 6 && y < kSize - 6;
        bool inner = x >= 12 && y >= 12 && x < kSize - 12 && y < kSize - 12;
        return outer && !inner ? kWhite : 0u;
    });
    add(kCross, kSize, kSize, [](int x, int y) {
        bool margin = x >= 6 && y >= 6 && x < kSize - 6 && y < kSize - 6;
        // Both diagonals, each 3 pixels to either side of its centre line; the second is where x +
        // y equals kSize - 1.
        return margin && (std::abs(x - y) <= 3 || std::abs(x + y - (kSize - 1)) <= 3) ? kWhite : 0u;
    });
}

DemoImages::~DemoImages()
{
    for (ZanUITexture* texture : m_textures)
        TextureCache::getInstance()->release(texture);
}

// Each pixel's colour comes from inside (0xRRGGBB); 0 leaves it transparent.
template <typename Inside> void DemoImages::add(const wchar_t* name, int width, int height, Inside inside)
{
    unsigned textureWidth = powerOfTwo(width);
    unsigned textureHeight = powerOfTwo(height);
    // The parentheses zero both arrays, so the padding between the image and the power-of-two size
    // stays transparent.
    auto* colour = new WORD[textureWidth * textureHeight]();
    auto* alpha = new BYTE[textureWidth * textureHeight]();
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            unsigned rgb = inside(x, y);
            // Rows are textureWidth apart, not width, because the image occupies the top-left
            // corner of the larger texture.
            colour[static_cast<unsigned>(y) * textureWidth + static_cast<unsigned>(x)] = rgb565(rgb);
            alpha[static_cast<unsigned>(y) * textureWidth + static_cast<unsigned>(x)] = rgb ? 0xFF : 0;
        }
    }
    ZanUITexture* texture = nullptr;
    // The arrays are deleted here only on failure. The image is then in neither the cache nor
    // m_textures, so the destructor has nothing to release for it.
    if (FAILED(m_display->createTextureFromRgb565(static_cast<UINT>(width), static_cast<UINT>(height), textureWidth,
            textureHeight, colour, alpha, &texture))) {
        delete[] colour;
        delete[] alpha;
        return;
    }
    texture->setImageName(name);
    TextureCache::getInstance()->add(name, 0, texture);
    m_textures.push_back(texture);
}

// The list has one entry for each image slot of the button; slots not set here stay empty strings.
std::vector<std::wstring> DemoImages::buttonImages(const wchar_t* label)
{
    std::vector<std::wstring> names(ZanUIComponentButton::kImageCount);
    names[ZanUIComponentButton::kImageNormal] = kButton;
    names[ZanUIComponentButton::kImageOn] = kButtonPressed;
    names[ZanUIComponentButton::kImageLabel] = label;
    return names;
}

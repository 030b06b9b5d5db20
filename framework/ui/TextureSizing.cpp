/*
 * Settles the content size in steps: the image's size, then the request, then the limit on the
 * longer side. The result goes through forContent, which picks the texture around it, to
 * inTexture, which fills in the extents.
 */
#include "framework/ui/TextureSizing.h"

#include "framework/ui/FixedPoint.h"
#include "framework/ui/ZanUIDisplay.h"

#include <algorithm>

namespace {

// Truncated, as the image's own ratio scales the other side.
UINT scaled(UINT side, UINT numerator, UINT denominator)
{
    // The product is formed in double, where it cannot wrap as a UINT product could.
    return static_cast<UINT>(static_cast<double>(side) * numerator / denominator);
}

} // namespace

UINT TextureSizing::powerOfTwoAtLeast(UINT value)
{
    UINT power = 1;
    // Stops at the highest bit, since one more shift would give 0 and the loop would never end.
    while (power < value && power < 0x80000000u)
        power <<= 1;
    return power;
}

TextureSizing TextureSizing::forContent(UINT width, UINT height)
{
    width = std::max(width, 1u);
    height = std::max(height, 1u);
    return inTexture(width, height, powerOfTwoAtLeast(width), powerOfTwoAtLeast(height));
}

TextureSizing TextureSizing::inTexture(UINT width, UINT height, UINT textureWidth, UINT textureHeight)
{
    TextureSizing sizing;
    sizing.width = width;
    sizing.height = height;
    sizing.textureWidth = textureWidth;
    sizing.textureHeight = textureHeight;
    // Content 300 wide in a texture of 512 gives 38400, which is 300/512 in 16.16.
    sizing.extentU = fixedRatio(static_cast<LONG>(width), static_cast<LONG>(textureWidth));
    sizing.extentV = fixedRatio(static_cast<LONG>(height), static_cast<LONG>(textureHeight));
    return sizing;
}

TextureSizing TextureSizing::of(
    UINT imageWidth, UINT imageHeight, UINT requestedWidth, UINT requestedHeight, UINT sizeMode)
{
    UINT width = std::max(imageWidth, 1u);
    UINT height = std::max(imageHeight, 1u);
    if (requestedWidth != 0 && requestedHeight != 0) {
        if (sizeMode == ZanUIDisplay::kSizeExact) {
            width = requestedWidth;
            height = requestedHeight;
        } else if (sizeMode == ZanUIDisplay::kSizeKeepAspect) {
            // A 400 x 200 image asked for at 100 x 100 becomes 100 x 50. A square image follows
            // the requested height.
            bool wider = width > height;
            UINT fittedWidth = wider ? requestedWidth : scaled(requestedHeight, width, height);
            UINT fittedHeight = wider ? scaled(requestedWidth, height, width) : requestedHeight;
            width = fittedWidth;
            height = fittedHeight;
        }
    }
    // Truncation can leave a side at 0, as for a 1000 x 1 image fitted to a width of 100.
    width = std::max(width, 1u);
    height = std::max(height, 1u);
    UINT largest = ZanUIDisplay::kLargestImageSide;
    if (width > largest || height > largest) {
        if (width >= height) {
            // The shorter side goes first, while width still holds the old value: 1024 x 300
            // becomes 512 x 150.
            height = scaled(largest, height, width);
            width = largest;
        } else {
            width = scaled(largest, width, height);
            height = largest;
        }
    }
    return forContent(width, height);
}

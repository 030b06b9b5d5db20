// How large a decoded image's content and texture become.
#include "framework/ui/TextureSizing.h"

#include "framework/ui/FixedPoint.h"

#include <gtest/gtest.h>

namespace {

struct SizingCase {
    UINT imageWidth, imageHeight, requestedWidth, requestedHeight, sizeMode;
    UINT width, height, textureWidth, textureHeight;
    double extentU, extentV;
};

TEST(TextureSizingTest, RequestedSizesAspectAndTheLargestSide)
{
    const SizingCase cases[] = {
        // Own size, capped at 512 on the longer side.
        { 600, 300, 0, 0, 0, 512, 256, 512, 256, 1.0, 1.0 },
        { 300, 600, 100, 100, 1, 50, 100, 64, 128, 0.78125, 0.78125 },
        { 600, 300, 100, 100, 1, 100, 50, 128, 64, 0.78125, 0.78125 },
        { 1, 1, 0, 0, 0, 1, 1, 1, 1, 1.0, 1.0 },
        { 37, 20, 0, 0, 0, 37, 20, 64, 32, 37.0 / 64, 20.0 / 32 },
        // Exact size, then the cap keeps the ratio.
        { 10, 10, 1024, 256, 0, 512, 128, 512, 128, 1.0, 1.0 },
        { 4000, 3000, 106, 106, 1, 106, 79, 128, 128, 106.0 / 128, 79.0 / 128 },
        // A requested side of 0, or an unknown mode, keeps the image's size.
        { 40, 30, 100, 0, 0, 40, 30, 64, 32, 40.0 / 64, 30.0 / 32 },
        { 40, 30, 100, 100, 7, 40, 30, 64, 32, 40.0 / 64, 30.0 / 32 },
        // An extreme aspect keeps at least one pixel.
        { 100000, 10, 0, 0, 0, 512, 1, 512, 1, 1.0, 1.0 },
    };
    for (const SizingCase& entry : cases) {
        TextureSizing size = TextureSizing::of(
            entry.imageWidth, entry.imageHeight, entry.requestedWidth, entry.requestedHeight, entry.sizeMode);
        std::string name = std::to_string(entry.imageWidth) + "x" + std::to_string(entry.imageHeight) + " asked "
            + std::to_string(entry.requestedWidth) + "x" + std::to_string(entry.requestedHeight);
        EXPECT_EQ(size.width, entry.width) << name;
        EXPECT_EQ(size.height, entry.height) << name;
        EXPECT_EQ(size.textureWidth, entry.textureWidth) << name;
        EXPECT_EQ(size.textureHeight, entry.textureHeight) << name;
        EXPECT_NEAR(fixedToDouble(size.extentU), entry.extentU, 1.0 / 65536) << name;
        EXPECT_NEAR(fixedToDouble(size.extentV), entry.extentV, 1.0 / 65536) << name;
    }
}

} // namespace

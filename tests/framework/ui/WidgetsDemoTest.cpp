// The demo program end to end on a headless device: the device tool's taps press its buttons, the pages slide
// and fade, and the device tool's screenshots show each page.
#include "platform/present/ChildProgram.h"
#include "platform/present/PngImage.h"
#include "support/TempDevice.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>

namespace {

using velmora::test::ChildProgram;
using velmora::test::PngImage;
using velmora::test::runDeviceTool;

// Device-screen pixels: the main window starts below the 52-pixel status strip.
constexpr int kCentreX = 240;
// The button positions are 400 plus the vertical offsets that DemoApplication gives its buttons:
// -100, 0, 100 and 200. They must change together.
constexpr int kFirstButtonY = 300;
constexpr int kMiddleY = 400;
constexpr int kSecondButtonY = 500;
// Well above the highest button tapped, so the page's background is what gets sampled.
constexpr int kBackgroundY = 152;
constexpr int kGalleryButtonY = 600;

struct Colour {
    int red;
    int green;
    int blue;
};

// Lets the test framework print the actual colour when a check fails.
std::ostream& operator<<(std::ostream& stream, const Colour& colour)
{
    return stream << "(" << colour.red << ", " << colour.green << ", " << colour.blue << ")";
}

class WidgetsDemoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The demo inherits this environment, so without DISPLAY it cannot open a window on a
        // developer's X server.
        unsetenv("DISPLAY");
        ASSERT_EQ(runDeviceTool({ "init" }), 0);
        m_demo = std::make_unique<ChildProgram>(
            std::vector<std::string> { std::string(VELMORA_TEST_BIN_DIR) + "/velmora-widgets-demo" });
        // The first tap must not come before the home page is up, so the demo's own output is
        // awaited.
        ASSERT_TRUE(m_demo->linesThrough("page home shown")) << "the demo did not start";
    }

    // Waits for the line the demo prints, not for a fixed time, so a slide or fade may take as
    // long as it needs.
    void tapAndWaitFor(int x, int y, const std::string& line)
    {
        // A failed ASSERT leaves only this helper; the test that called it goes on to its next
        // step.
        ASSERT_EQ(runDeviceTool({ "tap", std::to_string(x), std::to_string(y) }), 0);
        ASSERT_TRUE(m_demo->linesThrough(line)) << "no " << line;
    }
    // Takes a new screenshot on each call. ASSERT cannot be used in a function that returns a
    // value, so a missing image is recorded as a failure and black is returned, which none of the
    // three colour predicates accepts.
    Colour pixel(int x, int y)
    {
        std::filesystem::path file = m_device.root() / "shot.png";
        std::string out;
        EXPECT_EQ(runDeviceTool({ "screenshot", file.string() }, &out), 0) << out;
        std::optional<PngImage> image = PngImage::read(file);
        if (!image) {
            ADD_FAILURE() << "no screenshot";
            return {};
        }
        std::uint32_t rgb = image->pixel(x, y);
        return { static_cast<int>(rgb >> 16), static_cast<int>((rgb >> 8) & 0xFF), static_cast<int>(rgb & 0xFF) };
    }

    // Declared before the demo, so it is destroyed after it and the device outlives the program
    // using it.
    velmora::test::TempDevice m_device;
    std::unique_ptr<ChildProgram> m_demo;
};

// Home's two colours, (18, 67, 59) and (11, 38, 33), both pass.
bool greenish(Colour colour)
{
    return colour.green > colour.red + 20 && colour.green > colour.blue;
}
// Of the second page's colours, (27, 42, 74) passes but (14, 22, 40) does not, as 40 is below 22 +
// 20. Where the pixel is taken therefore matters.
bool bluish(Colour colour)
{
    return colour.blue > colour.green + 20 && colour.blue > colour.red + 20;
}
// The dialog's (106, 90, 140) passes. Red above green tells it from the second page, where red is
// the lowest channel.
bool purplish(Colour colour)
{
    return colour.red > colour.green && colour.blue > colour.green + 30 && colour.blue > colour.red + 20;
}

TEST_F(WidgetsDemoTest, ButtonsSwitchThePages)
{
    EXPECT_PRED1(greenish, pixel(kCentreX, kBackgroundY));
    tapAndWaitFor(kCentreX, kMiddleY, "page second shown");
    EXPECT_PRED1(bluish, pixel(kCentreX, kBackgroundY));
    tapAndWaitFor(kCentreX, kSecondButtonY, "page dialog shown");
    EXPECT_PRED1(purplish, pixel(kCentreX, kBackgroundY));
    // The dialog's cross sits in the middle, where home has its arrow.
    tapAndWaitFor(kCentreX, kMiddleY, "page dialog hidden");
    EXPECT_PRED1(bluish, pixel(kCentreX, kBackgroundY));
    tapAndWaitFor(kCentreX, kFirstButtonY, "page home shown");
    EXPECT_PRED1(greenish, pixel(kCentreX, kBackgroundY));
    EXPECT_EQ(m_demo->finish(), 0);
}

TEST_F(WidgetsDemoTest, GalleryShowsTheSkinnedComponents)
{
    tapAndWaitFor(kCentreX, kGalleryButtonY, "page gallery shown");
    // The text field's stretch-template box is light on the dark page.
    Colour box = pixel(300, 430);
    EXPECT_GT(box.red, 200) << box;
    EXPECT_GT(box.green, 200) << box;
    Colour page = pixel(264, 140);
    EXPECT_LT(page.red, 80) << page;
    EXPECT_LT(page.green, 80) << page;
    // The arrow's offset of (130, 300) from the middle (240, 400) gives this point; (-120, 298)
    // gives the next one.
    tapAndWaitFor(370, 700, "page gallery-lists shown");
    tapAndWaitFor(120, 698, "page home shown");
    EXPECT_EQ(m_demo->finish(), 0);
}

} // namespace

// Turning the device with `velmora-device rotate`.
#include "PngImage.h"
#include "PresentationFixture.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace velmora::test {
namespace {

using RotateTest = PresentationFixture;

// Portrait 480x800 becomes landscape 800x480 while the program keeps running, and the soft keys
// must still work at their new place. The last steps cover a turn to the side already up, which
// succeeds too but says so, and the way back.
TEST_F(RotateTest, SwapsTheScreenAndTellsTheWindows)
{
    auto program = startWithSoftKeys("Back", "Settings");
    std::string out;
    ASSERT_EQ(tool({ "rotate", "landscape" }, &out), 0) << out;
    EXPECT_EQ(out, "now landscape 800x480\n");
    std::optional<std::vector<std::string>> lines = program->linesThrough("RELAYOUT 800 480");
    ASSERT_TRUE(lines);
    // The search covers what was printed up to RELAYOUT, so this also checks that the setting
    // change reaches the window before the new layout.
    EXPECT_NE(std::find(lines->begin(), lines->end(), "WM_SETTINGCHANGE 800 480"), lines->end());

    // The screen, the main window and the menu bar follow.
    std::filesystem::path file = m_device.root() / "landscape.png";
    ASSERT_EQ(tool({ "screenshot", file.string() }), 0);
    std::optional<PngImage> image = PngImage::read(file);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 800);
    EXPECT_EQ(image->height, 480);
    EXPECT_EQ(image->pixel(400, 240), 0u);
    // The portrait label rows 749 to 800 move up by 320 to 429 to 480, and the left half now ends
    // at 400.
    EXPECT_GT(image->brightest(0, 429, 400, 480), 0xC0);
    // Row 460 lies in the strip only after the turn; in portrait it belongs to the main window
    // region.
    ASSERT_EQ(tool({ "tap", "100", "460" }), 0);
    std::vector<std::string> tapped = linesBeforeMark(*program);
    EXPECT_NE(std::find(tapped.begin(), tapped.end(), "WM_COMMAND 40001"), tapped.end());

    ASSERT_EQ(tool({ "rotate", "landscape" }, &out), 0);
    EXPECT_EQ(out, "already landscape 800x480\n");
    ASSERT_EQ(tool({ "rotate", "portrait" }, &out), 0);
    EXPECT_EQ(out, "now portrait 480x800\n");
    EXPECT_TRUE(program->linesThrough("RELAYOUT 480 800"));
}

TEST_F(RotateTest, WorksWithoutAMainProgramAndRefusesOtherWords)
{
    // No main program has been started here, so the test makes the directory itself before it
    // calls the tool.
    std::filesystem::create_directories(m_device.root() / ".device");
    std::string out;
    ASSERT_EQ(tool({ "rotate", "landscape" }, &out), 0) << out;
    EXPECT_EQ(out, "now landscape 800x480\n");
    // Every later process of the device sees the turned screen.
    auto program = startMainProgram();
    ASSERT_EQ(tool({ "rotate", "portrait" }, &out), 0);
    EXPECT_TRUE(program->linesThrough("WM_SETTINGCHANGE 480 800"));
    // A missing word and an unknown one both end with status 2.
    EXPECT_EQ(tool({ "rotate" }), 2);
    EXPECT_EQ(tool({ "rotate", "upside-down" }), 2);
}

} // namespace
} // namespace velmora::test

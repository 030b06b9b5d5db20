// The soft keys: what `velmora-device softkeys` prints, and presses through the strip and the hardware keys.
#include "PresentationFixture.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace velmora::test {
namespace {

using SoftKeysTest = PresentationFixture;

// Compares whole lines, so "WM_COMMAND 4000" would not match "WM_COMMAND 40001".
bool hasLine(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST_F(SoftKeysTest, PrintsTheLabelsAsTheMenuBarShowsThem)
{
    // The umlaut checks that a label beyond ASCII comes back unchanged from the tool.
    auto program = startWithSoftKeys("Zur\u00fcck", "Settings", "right");
    std::string out;
    ASSERT_EQ(tool({ "softkeys" }, &out), 0) << out;
    EXPECT_EQ(out, "left enabled Zur\u00fcck\nright grey Settings\n");
    EXPECT_EQ(tool({ "softkeys", "extra" }), 2);
}

TEST_F(SoftKeysTest, WithoutMenuBarThereAreNoSoftKeys)
{
    // Without the --menu option the program has no menu bar; the tool treats that as an answer
    // with status 0, not as an error.
    auto program = startMainProgram();
    std::string out;
    ASSERT_EQ(tool({ "softkeys" }, &out), 0) << out;
    EXPECT_EQ(out, "no soft keys\n");
}

TEST_F(SoftKeysTest, OnlyAnEnabledKeyCommandsTheMainWindow)
{
    auto program = startWithSoftKeys("Back", "Settings", "right");
    // Taps on the strip's halves, then the hardware soft keys.
    ASSERT_EQ(tool({ "tap", "100", "780" }), 0);
    // Each press is followed by linesBeforeMark, which uses up its output. A command from one
    // press therefore cannot satisfy, or spoil, the check of the next.
    EXPECT_TRUE(hasLine(linesBeforeMark(*program), "WM_COMMAND 40001"));
    ASSERT_EQ(tool({ "tap", "380", "780" }), 0);
    EXPECT_FALSE(hasLine(linesBeforeMark(*program), "WM_COMMAND 40002"));

    ASSERT_EQ(tool({ "key", "left-soft" }), 0);
    std::vector<std::string> left = linesBeforeMark(*program);
    // 112 and 113 are the virtual key codes of F1 and F2, which the left and right soft keys send.
    EXPECT_TRUE(hasLine(left, "WM_KEYDOWN 112"));
    EXPECT_TRUE(hasLine(left, "WM_KEYUP 112"));
    EXPECT_TRUE(hasLine(left, "WM_COMMAND 40001"));
    ASSERT_EQ(tool({ "key", "right-soft" }), 0);
    std::vector<std::string> right = linesBeforeMark(*program);
    // A grey key still arrives as a key press; just the command is held back.
    EXPECT_TRUE(hasLine(right, "WM_KEYDOWN 113"));
    EXPECT_FALSE(hasLine(right, "WM_COMMAND 40002"));
}

} // namespace
} // namespace velmora::test

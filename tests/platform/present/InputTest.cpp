// Input injected with the device tool reaches the window procedure of the main program as the stylus and the keys
// would deliver it.
#include "PresentationFixture.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace velmora::test {
namespace {

using InputTest = PresentationFixture;

// One tool command and the lines the program must print for it. Characters are compared as UTF-16
// units, so U+1F600 comes as two: 0xD83D (55357) and 0xDE00 (56832). Separate arguments of "type"
// are joined by a space, hence the 32 before 228.
struct InputCase {
    std::vector<std::string> command;
    std::string only; // the prefix of the lines compared; empty: all of them
    std::vector<std::string> expected;
};

// The main window lies at (0, 52): its client coordinates are 52 pixels above the device screen's.
const InputCase s_cases[] = {
    { { "tap", "100", "300" }, "", { "WM_LBUTTONDOWN 100 248", "WM_LBUTTONUP 100 248" } },
    { { "hold", "50", "60", "200" }, "", { "WM_LBUTTONDOWN 50 8", "WM_LBUTTONUP 50 8" } },
    { { "key", "RETURN" }, "", { "WM_KEYDOWN 13", "WM_CHAR 13", "WM_KEYUP 13" } },
    { { "key", "escape", "VK_LEFT", "F7" }, "",
        { "WM_KEYDOWN 27", "WM_CHAR 27", "WM_KEYUP 27", "WM_KEYDOWN 37", "WM_KEYUP 37", "WM_KEYDOWN 118",
            "WM_KEYUP 118" } },
    { { "key", "a" }, "", { "WM_KEYDOWN 65", "WM_CHAR 97", "WM_KEYUP 65" } },
    // Capitals come with Shift, symbols and other letters as characters of their own.
    { { "type", "Hi 5!", "\u00e4\\n\\b" }, "WM_CHAR",
        { "WM_CHAR 72", "WM_CHAR 105", "WM_CHAR 32", "WM_CHAR 53", "WM_CHAR 33", "WM_CHAR 32", "WM_CHAR 228",
            "WM_CHAR 13", "WM_CHAR 8" } },
    { { "type", "A" }, "", { "WM_KEYDOWN 16", "WM_KEYDOWN 65", "WM_CHAR 65", "WM_KEYUP 65", "WM_KEYUP 16" } },
    { { "type", "\U0001F600" }, "", { "WM_CHAR 55357", "WM_CHAR 56832" } },
};

// All cases share one program, so the lines of a case have to be taken completely before the next
// command, or they would turn up in the wrong comparison.
TEST_F(InputTest, ReachesTheWindowProcedureAsTheDeviceDeliversIt)
{
    auto program = startMainProgram();
    for (const InputCase& input : s_cases) {
        // Reads the first argument as well, so a case needs at least one.
        SCOPED_TRACE(input.command[0] + " " + input.command[1]);
        std::string out;
        ASSERT_EQ(tool(input.command, &out), 0) << out;
        std::vector<std::string> lines = linesBeforeMark(*program);
        // An empty prefix matches every line and removes nothing. With "WM_CHAR" the key presses
        // around the characters drop out.
        std::erase_if(lines, [&input](const std::string& line) { return !line.starts_with(input.only); });
        EXPECT_EQ(lines, input.expected);
    }
}

TEST_F(InputTest, DragMovesOnlyWhilePressed)
{
    auto program = startMainProgram();
    ASSERT_EQ(tool({ "drag", "10", "100", "200", "130", "100" }), 0);
    std::vector<std::string> lines = linesBeforeMark(*program);
    // Press, at least one move and release. The check also guards the access to the last line but
    // one.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines.front(), "WM_LBUTTONDOWN 10 48");
    // The stylus must reach the end point before it is lifted: 130 on the screen is 130 - 52 = 78
    // in the window.
    EXPECT_EQ(lines[lines.size() - 2], "WM_MOUSEMOVE 200 78");
    EXPECT_EQ(lines.back(), "WM_LBUTTONUP 200 78");
    int lastX = 10;
    // Leaves out the press and the release. Everything between must parse as a move, and x may
    // stay equal but never go back.
    for (size_t index = 1; index + 1 < lines.size(); ++index) {
        int x = 0;
        int y = 0;
        ASSERT_EQ(std::sscanf(lines[index].c_str(), "WM_MOUSEMOVE %d %d", &x, &y), 2) << lines[index];
        EXPECT_GE(x, lastX);
        lastX = x;
    }
}

TEST_F(InputTest, RefusesBadRequestsAndAMissingProgram)
{
    // Wrong counts, numbers out of range, an unknown key, an unknown escape and text that is not
    // UTF-8 all have to give status 2.
    const std::vector<std::vector<std::string>> badRequests = {
        { "tap", "1" },
        { "tap", "x", "2" },
        { "tap", "1", "99999" },
        { "drag", "1", "2", "3" },
        { "drag", "1", "2", "3", "4", "-5" },
        { "hold", "1", "2" },
        { "key" },
        { "key", "NOSUCHKEY" },
        { "type" },
        { "type", "bad \\q escape" },
        { "type", "\xff\xfe" },
    };
    for (const auto& request : badRequests)
        EXPECT_EQ(tool(request), 2) << request[0];
    // This request is well formed and fails only for want of a program, which gives status 1 and
    // not the 2 of a bad request.
    std::filesystem::create_directories(m_device.root() / ".device");
    std::string out;
    EXPECT_EQ(tool({ "tap", "10", "10" }, &out), 1);
    EXPECT_NE(out.find("no main program runs"), std::string::npos) << out;
}

} // namespace
} // namespace velmora::test

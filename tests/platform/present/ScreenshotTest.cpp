// Screenshots of a running main program through the device tool, headless.
#include "PngImage.h"
#include "PresentationFixture.h"

#include <gtest/gtest.h>
#include <thread>

namespace velmora::test {
namespace {

using ScreenshotTest = PresentationFixture;

// Exact strip colours, compared at points where no label or clock is drawn, such as two pixels
// from a corner.
constexpr std::uint32_t s_statusBackground = 0x0B0F0D;
constexpr std::uint32_t s_softKeyBackground = 0x141B17;

TEST_F(ScreenshotTest, ShowsTheStripsAroundTheBlackMainRegion)
{
    auto program = startWithSoftKeys("Back", "Settings", "right");
    std::filesystem::path file = m_device.root() / "shot.png";
    std::string out;
    ASSERT_EQ(tool({ "screenshot", file.string() }, &out), 0) << out;
    EXPECT_NE(out.find("480x800"), std::string::npos) << out;

    std::optional<PngImage> image = PngImage::read(file);
    ASSERT_TRUE(image);
    // Fatal, because the fixed coordinates below have a meaning only in a 480x800 picture.
    ASSERT_EQ(image->width, 480);
    ASSERT_EQ(image->height, 800);
    EXPECT_EQ(image->pixel(240, 400), 0u) << "the main window region is black until its display draws";
    EXPECT_EQ(image->pixel(2, 2), s_statusBackground);
    EXPECT_EQ(image->pixel(2, 798), s_softKeyBackground);
    EXPECT_NE(image->pixel(2, 798), image->pixel(240, 400));
    // The enabled label is drawn bright, the grey one dim but visible.
    int left = image->brightest(0, 749, 240, 800);
    // The bounds set grey apart from both invisible and enabled: a brightest value of 0x60 passes,
    // while 0x30 (nothing to see) and 0xD0 (drawn as enabled) fail.
    int right = image->brightest(240, 749, 480, 800);
    EXPECT_GT(left, 0xC0);
    EXPECT_GT(right, 0x40);
    EXPECT_LT(right, 0x80);
    // The clock at the right of the status strip.
    EXPECT_GT(image->brightest(380, 0, 480, 51), 0xC0);
}

// The frame must fill the main region to its edges and leave the strips alone. The region is 800 -
// 52 - 52 = 696 rows high, so its first pixel is (0, 52) and its last (479, 747).
TEST_F(ScreenshotTest, HasTheFrameTheDisplayHandsOver)
{
    auto program = startMainProgram({ "--frame", "FF0000" });
    std::filesystem::path file = m_device.root() / "frame.png";
    ASSERT_EQ(tool({ "screenshot", file.string() }), 0);
    std::optional<PngImage> image = PngImage::read(file);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixel(0, 52), 0xFF0000u);
    EXPECT_EQ(image->pixel(479, 747), 0xFF0000u);
    EXPECT_EQ(image->pixel(240, 30), s_statusBackground);
    EXPECT_EQ(image->pixel(240, 790), s_softKeyBackground);
}

// Status 1 stands for a proper request that cannot be met, status 2 for a call without its file
// name. The failed request must not leave an empty or partial file behind.
TEST_F(ScreenshotTest, FailsClearlyWithoutAMainProgram)
{
    std::filesystem::path file = m_device.root() / "none.png";
    std::filesystem::create_directories(m_device.root() / ".device");
    std::string out;
    EXPECT_EQ(tool({ "screenshot", file.string() }, &out), 1);
    EXPECT_NE(out.find("no main program runs"), std::string::npos) << out;
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(tool({ "screenshot" }, &out), 2);
}

TEST_F(ScreenshotTest, FailsClearlyAfterTheMainProgramEnded)
{
    auto program = startMainProgram();
    // Taken while the program still runs, because the socket's name is built from it after the
    // end.
    pid_t processId = program->processId();
    ASSERT_EQ(program->finish(), 0);
    std::string out;
    EXPECT_EQ(tool({ "screenshot", (m_device.root() / "late.png").string() }, &out), 1);
    EXPECT_NE(out.find("no main program runs"), std::string::npos) << out;
    // A program that ends normally must also take its screen socket away.
    std::string socket = "screen-" + std::to_string(processId) + ".socket";
    EXPECT_FALSE(std::filesystem::exists(m_device.root() / ".device" / "run" / socket));
}

TEST_F(ScreenshotTest, AnIdleMainProgramUsesNoProcessorTime)
{
    auto program = startWithSoftKeys("Back", "Settings");
    // This first screenshot comes before the measurement, so that starting up and answering one
    // request do not count as idle time.
    ASSERT_EQ(tool({ "screenshot", (m_device.root() / "warm.png").string() }), 0);
    // The difference of two readings leaves out what was used before. The limit of 0.2 seconds
    // over a wait of 2 seconds is a tenth of one processor.
    double before = processorSeconds(program->processId());
    std::this_thread::sleep_for(std::chrono::seconds(2));
    // A loop that spun would use the whole two seconds; an idle one waits on events and uses next to nothing.
    EXPECT_LT(processorSeconds(program->processId()) - before, 0.2);
}

} // namespace
} // namespace velmora::test

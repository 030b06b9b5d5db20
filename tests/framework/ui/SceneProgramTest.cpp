// The display inside a real main program (scene-test-program, headless): `velmora-device scene` lists what the
// UI thread drew, `velmora-device screenshot` shows the GL frame between the strips, and turning the screen gives
// the display a surface of the new size.
#include "ChildProgram.h"
#include "PngImage.h"
#include "XScreenPixel.h"
#include "XvfbServer.h"
#include "support/TempDevice.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <sstream>
#include <thread>

using velmora::test::ChildProgram;
using velmora::test::PngImage;
using velmora::test::runDeviceTool;
using velmora::test::XvfbServer;

namespace {

struct SceneLine {
    std::string className;
    std::string rectangle;
    std::string layer;
    std::string alpha;
    std::string image;
};

std::vector<SceneLine> parse(const std::string& listing)
{
    std::vector<SceneLine> lines;
    std::istringstream input(listing);
    std::string line;
    while (std::getline(input, line)) {
        std::istringstream fields(line);
        SceneLine parsed;
        std::getline(fields, parsed.className, '\t');
        std::getline(fields, parsed.rectangle, '\t');
        std::getline(fields, parsed.layer, '\t');
        std::getline(fields, parsed.alpha, '\t');
        std::getline(fields, parsed.image, '\t');
        lines.push_back(parsed);
    }
    return lines;
}

int channel(std::uint32_t rgb, int shift)
{
    return static_cast<int>((rgb >> shift) & 0xFF);
}

class SceneProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        unsetenv("DISPLAY");
        startProgram();
    }
    void TearDown() override
    {
        if (m_program) {
            EXPECT_EQ(m_program->finish(), 0);
        }
    }

    void startProgram()
    {
        m_program = std::make_unique<ChildProgram>(
            std::vector<std::string> { std::string(VELMORA_TEST_BIN_DIR) + "/scene-test-program" });
        ASSERT_TRUE(m_program->linesThrough("ready")) << "the scene program did not start";
    }

    std::vector<SceneLine> scene()
    {
        std::string out;
        EXPECT_EQ(runDeviceTool({ "scene" }, &out), 0) << out;
        return parse(out);
    }
    // The listing once its red quad (layer 4) lies at the rectangle.
    bool waitForRedAt(const std::string& rectangle)
    {
        for (int attempt = 0; attempt < 100; ++attempt) {
            for (const SceneLine& line : scene()) {
                if (line.layer == "4" && line.rectangle == rectangle) return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    PngImage screenshot()
    {
        std::filesystem::path file = m_device.root() / "shot.png";
        std::string out;
        EXPECT_EQ(runDeviceTool({ "screenshot", file.string() }, &out), 0) << out;
        std::optional<PngImage> image = PngImage::read(file);
        EXPECT_TRUE(image.has_value());
        return image.value_or(PngImage {});
    }

    velmora::test::TempDevice m_device;
    std::unique_ptr<ChildProgram> m_program;
};

TEST_F(SceneProgramTest, SceneListsTheVisibleNodesBackToFrontOnTheDeviceScreen)
{
    std::vector<SceneLine> lines = scene();
    ASSERT_EQ(lines.size(), 3u);
    for (const SceneLine& line : lines)
        EXPECT_EQ(line.className, "ZanUINodeSprite");
    // Window pixels plus the window's place below the 52-pixel status strip.
    EXPECT_EQ(lines[0].rectangle, "300,552,350,602");
    EXPECT_EQ(lines[0].layer, "2");
    EXPECT_EQ(lines[0].alpha, "0.502");
    EXPECT_EQ(lines[0].image, "-");
    EXPECT_EQ(lines[1].rectangle, "190,380,290,420");
    EXPECT_EQ(lines[1].layer, "4");
    EXPECT_EQ(lines[1].alpha, "1.000");
    EXPECT_EQ(lines[2].rectangle, "20,82,84,114");
    EXPECT_EQ(lines[2].layer, "6");
    EXPECT_EQ(lines[2].image, "\\Resources\\blue.png");
}

TEST_F(SceneProgramTest, ScreenshotShowsTheDrawnFrameBetweenTheStrips)
{
    PngImage image = screenshot();
    ASSERT_EQ(image.width, 480);
    ASSERT_EQ(image.height, 800);
    std::uint32_t red = image.pixel(240, 400);
    EXPECT_GT(channel(red, 16), 230);
    EXPECT_LT(channel(red, 8), 20);
    std::uint32_t blue = image.pixel(50, 98);
    EXPECT_GT(channel(blue, 0), 230);
    EXPECT_LT(channel(blue, 16), 20);
    // White at half alpha over the black background.
    std::uint32_t grey = image.pixel(325, 577);
    EXPECT_NEAR(channel(grey, 16), 128, 16);
    EXPECT_NEAR(channel(grey, 0), 128, 16);
    // The edges of the red quad.
    EXPECT_LT(channel(image.pixel(189, 400), 16), 20);
    EXPECT_GT(channel(image.pixel(190, 400), 16), 230);
    EXPECT_GT(channel(image.pixel(289, 419), 16), 230);
    EXPECT_LT(channel(image.pixel(290, 419), 16), 20);
}

TEST_F(SceneProgramTest, TurnedScreenIsDrawnAtItsNewSize)
{
    std::string out;
    ASSERT_EQ(runDeviceTool({ "rotate", "landscape" }, &out), 0) << out;
    // The 800 x 376 window's centre is (400, 188), 240 on the screen.
    ASSERT_TRUE(waitForRedAt("350,220,450,260"));
    PngImage image = screenshot();
    ASSERT_EQ(image.width, 800);
    ASSERT_EQ(image.height, 480);
    EXPECT_GT(channel(image.pixel(400, 240), 16), 230);
    EXPECT_GT(channel(image.pixel(449, 259), 16), 230);
    EXPECT_LT(channel(image.pixel(451, 259), 16), 20);
}

// On an X server the display draws into the presentation's window over the main window region, at the server's
// depth whether or not it offers 5-6-5 colour.
class SceneOnX11Test : public SceneProgramTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        if (XvfbServer::program().empty()) GTEST_SKIP() << "Xvfb is not installed (apt-get install xvfb)";
        m_server = std::make_unique<XvfbServer>(GetParam());
        ASSERT_FALSE(m_server->display().empty()) << "Xvfb did not start";
        setenv("DISPLAY", m_server->display().c_str(), 1);
        startProgram();
    }
    void TearDown() override
    {
        SceneProgramTest::TearDown();
        m_program.reset();
        unsetenv("DISPLAY");
    }

    std::uint32_t screenPixel(int x, int y) { return velmora::test::xScreenPixel(m_server->display(), x, y); }
    // Until the scene's red quad shows on the X screen: the window surface shows each frame as it is swapped.
    bool waitForRedOnScreen()
    {
        for (int attempt = 0; attempt < 100; ++attempt) {
            if (channel(screenPixel(240, 400), 16) > 230) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    std::unique_ptr<XvfbServer> m_server;
};

TEST_P(SceneOnX11Test, FramesShowOnTheScreenAndInScreenshots)
{
    ASSERT_TRUE(waitForRedOnScreen());
    std::uint32_t blue = screenPixel(50, 98);
    EXPECT_GT(channel(blue, 0), 230);
    EXPECT_LT(channel(blue, 16), 20);
    EXPECT_NEAR(channel(screenPixel(325, 577), 8), 128, 16);
    EXPECT_LT(channel(screenPixel(189, 400), 16), 20);
    PngImage image = screenshot();
    EXPECT_GT(channel(image.pixel(240, 400), 16), 230);
    EXPECT_GT(channel(image.pixel(50, 98), 0), 230);
}

INSTANTIATE_TEST_SUITE_P(Depths, SceneOnX11Test, ::testing::Values(16, 24));

} // namespace

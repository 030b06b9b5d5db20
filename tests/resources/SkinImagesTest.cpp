/*
 * Checks the skin's PNG files against a table of the sizes and kinds the layouts expect, reading
 * them through a device's Resources link and the imaging factory. The fixture starts COM and makes
 * the factory; decode copies a file into a plain pixel array, and meanColour reduces that array to
 * one colour. Size, edge and centring checks use the pixels, while the pressed and night checks
 * use the mean colours. The table is checked both ways: a listed image must decode, and a PNG
 * outside the templates folder must be listed. Templates have no expected size and are found by
 * listing their folder.
 */
#include "BuiltResourcesDevice.h"

#include <algorithm>
#include <cmath>
#include <platform/comptr.h>
#include <platform/imaging.h>
#include <set>
#include <vector>

namespace velmora::test {

namespace {

// The demands grow from one value to the next: a Face is held to its size, an Icon must also leave
// its edge clear, and a Label must be centred on top of that.
enum Kind {
    // Fills its box up to the edges: faces, panels, backgrounds.
    Face,
    // Drawn inside its box: nothing may touch the edge, or a symbol would look cut off.
    Icon,
    // An icon centred in the button or row that shows it: its drawn pixels must also be centred in the box.
    Label,
};

// One row of the image table. The sizes are in pixels and must match exactly; nothing is scaled to
// fit.
struct SkinImage {
    // Relative to the Resources folder, with '/' separators. NoImageOutsideTheList compares it as
    // text with the paths found on disk, so the spelling must be the same.
    const char* path;
    UINT width;
    UINT height;
    Kind kind;
};

// Every image the screens ask for by name, at the size their layouts are made for.
const SkinImage s_images[] = {
    { "arrow_more.png", 80, 60, Face },
    { "arrow_more_pressed.png", 80, 60, Face },
    { "back.png", 48, 48, Label },
    { "bt.png", 48, 44, Label },
    { "bt_car.png", 48, 44, Label },
    { "bt_car_music.png", 48, 44, Label },
    { "bt_music.png", 48, 44, Label },
    { "button_arrow_down.png", 90, 68, Face },
    { "button_arrow_down_pressed.png", 90, 68, Face },
    { "button_arrow_up.png", 90, 68, Face },
    { "button_arrow_up_pressed.png", 90, 68, Face },
    { "button_erase.png", 80, 76, Face },
    { "button_erase_down.png", 80, 76, Face },
    { "button_gps.png", 130, 116, Face },
    { "button_gps_off.png", 130, 116, Face },
    { "button_gps_off_pressed.png", 130, 116, Face },
    { "button_gps_pressed.png", 130, 116, Face },
    { "button_history.png", 230, 104, Face },
    { "button_history_pressed.png", 230, 104, Face },
    { "button_keypad.png", 110, 110, Face },
    { "button_keypad_down.png", 110, 110, Face },
    { "button_medium.png", 148, 90, Face },
    { "button_medium_down.png", 148, 90, Face },
    { "button_nav.png", 230, 104, Face },
    { "button_nav_pressed.png", 230, 104, Face },
    { "button_small.png", 92, 86, Face },
    { "button_small_down.png", 92, 86, Face },
    { "calls_frame.png", 116, 116, Face },
    { "car.png", 56, 56, Label },
    { "display.png", 480, 176, Face },
    { "display_dark.png", 480, 176, Face },
    { "folder_up.png", 48, 48, Label },
    { "fwd.png", 64, 64, Label },
    { "gps_dead.png", 64, 64, Label },
    { "gps_full.png", 64, 64, Label },
    { "gps_low.png", 64, 64, Label },
    { "gps_medium.png", 64, 64, Label },
    { "green_led_off.png", 32, 32, Label },
    { "green_led_on.png", 32, 32, Label },
    { "icon_artist.png", 40, 42, Label },
    { "icon_call.png", 44, 44, Label },
    { "icon_call_big.png", 88, 56, Label },
    { "icon_call_home.png", 44, 44, Label },
    { "icon_call_mobile.png", 44, 44, Label },
    { "icon_call_work.png", 44, 44, Label },
    { "icon_folder.png", 50, 50, Label },
    { "icon_incoming_call.png", 44, 44, Label },
    { "icon_missed_call.png", 44, 44, Label },
    { "icon_missed_call_notif.png", 28, 28, Label },
    { "icon_outgoing_call.png", 44, 44, Label },
    { "icon_playlist.png", 40, 42, Label },
    { "icon_recent_placeholder.png", 44, 44, Label },
    { "icon_track.png", 40, 42, Label },
    { "icon_trackdoc.png", 38, 45, Label },
    { "landscape/display_dark_ls.png", 512, 146, Face },
    { "landscape/display_ls.png", 512, 146, Face },
    { "landscape/speed_ls.png", 260, 200, Face },
    { "log_info.png", 48, 48, Label },
    { "log_mail.png", 48, 48, Label },
    { "log_map.png", 48, 48, Label },
    { "log_rename.png", 48, 48, Label },
    { "log_trash.png", 48, 48, Label },
    { "longpress/lp1.png", 200, 200, Icon },
    { "longpress/lp2.png", 200, 200, Icon },
    { "longpress/lp3.png", 200, 200, Icon },
    { "longpress/lp4.png", 200, 200, Icon },
    { "longpress/lp5.png", 200, 200, Icon },
    { "longpress/lp6.png", 200, 200, Icon },
    { "longpress/lp7.png", 200, 200, Icon },
    { "longpress/lp8.png", 200, 200, Icon },
    { "music.png", 56, 56, Label },
    { "navigation_page_bg.png", 480, 359, Face },
    { "night_artist.png", 40, 30, Label },
    { "night_track.png", 40, 30, Label },
    { "numbers/0.png", 96, 76, Icon },
    { "numbers/1.png", 96, 76, Icon },
    { "numbers/2.png", 96, 76, Icon },
    { "numbers/3.png", 96, 76, Icon },
    { "numbers/4.png", 96, 76, Icon },
    { "numbers/5.png", 96, 76, Icon },
    { "numbers/6.png", 96, 76, Icon },
    { "numbers/7.png", 96, 76, Icon },
    { "numbers/8.png", 96, 76, Icon },
    { "numbers/9.png", 96, 76, Icon },
    { "numbers/button_green_0.png", 88, 68, Icon },
    { "numbers/button_green_1.png", 88, 68, Icon },
    { "numbers/button_green_2.png", 88, 68, Icon },
    { "numbers/button_green_3.png", 88, 68, Icon },
    { "numbers/button_green_4.png", 88, 68, Icon },
    { "numbers/button_green_5.png", 88, 68, Icon },
    { "numbers/button_green_6.png", 88, 68, Icon },
    { "numbers/button_green_7.png", 88, 68, Icon },
    { "numbers/button_green_8.png", 88, 68, Icon },
    { "numbers/button_green_9.png", 88, 68, Icon },
    { "pause.png", 64, 64, Label },
    { "phone.png", 56, 56, Label },
    { "play.png", 64, 64, Label },
    { "play_small.png", 44, 44, Label },
    { "playlist.png", 50, 50, Label },
    { "rwd.png", 64, 64, Label },
    { "shuf.png", 50, 50, Label },
    { "speed.png", 212, 250, Face },
    { "vol_high.png", 40, 40, Label },
    { "vol_low.png", 40, 40, Label },
    { "volume_bar.png", 8, 48, Face },
    { "volume_bar_tapped.png", 8, 48, Face },
};

// Normal and pressed (or selected) faces: the pressed one must look clearly different.
const std::pair<const char*, const char*> s_pressedPairs[] = {
    { "arrow_more.png", "arrow_more_pressed.png" },
    { "button_arrow_down.png", "button_arrow_down_pressed.png" },
    { "button_arrow_up.png", "button_arrow_up_pressed.png" },
    { "button_erase.png", "button_erase_down.png" },
    { "button_gps.png", "button_gps_pressed.png" },
    { "button_gps_off.png", "button_gps_off_pressed.png" },
    { "button_history.png", "button_history_pressed.png" },
    { "button_keypad.png", "button_keypad_down.png" },
    { "button_medium.png", "button_medium_down.png" },
    { "button_nav.png", "button_nav_pressed.png" },
    { "button_small.png", "button_small_down.png" },
    { "templates/Tab_l_default.png", "templates/Tab_l_pressed.png" },
    { "templates/Tab_m_default.png", "templates/Tab_m_pressed.png" },
    { "templates/Tab_r_default.png", "templates/Tab_r_pressed.png" },
    { "templates/Tab_ls_u_default.png", "templates/Tab_ls_u_pressed.png" },
    { "templates/Tab_ls_m_default.png", "templates/Tab_ls_m_pressed.png" },
    { "templates/Tab_ls_d_default.png", "templates/Tab_ls_d_pressed.png" },
    { "templates/Topbar_l_default.png", "templates/Topbar_l_pressed.png" },
    { "templates/Topbar_ls_l_default.png", "templates/Topbar_ls_l_pressed.png" },
    { "templates/Topbar_r_default.png", "templates/Topbar_r_pressed.png" },
    { "templates/Topbar_ls_r_default.png", "templates/Topbar_ls_r_pressed.png" },
    { "templates/Button_dialer_key_default.png", "templates/Button_dialer_key_pressed.png" },
    { "templates/Button_dialer_key_small_default.png", "templates/Button_dialer_key_small_pressed.png" },
    { "templates/Button_keypad_call_list_default.png", "templates/Button_keypad_call_list_pressed.png" },
    { "templates/Button_keypad_call_list_small_default.png", "templates/Button_keypad_call_list_pressed.png" },
    { "templates/Button_player_l_default.png", "templates/Button_player_l_pressed.png" },
    { "templates/Button_player_m_default.png", "templates/Button_player_m_pressed.png" },
    { "templates/Button_player_r_default.png", "templates/Button_player_r_pressed.png" },
};

// Day and night copies of the display panels.
const std::pair<const char*, const char*> s_nightPairs[] = {
    { "display.png", "display_dark.png" },
    { "landscape/display_ls.png", "landscape/display_dark_ls.png" },
};

// Applies to width and height alike, templates included. The landscape displays, 512 wide, just
// reach it.
constexpr UINT s_largestSide = 512;
// Alpha below this counts as empty when looking for drawn pixels.
constexpr UINT s_drawnAlpha = 16;
// In pixels, to either side and for each axis. In a box 48 wide the middle is 23.5, so a mean
// position from 21 to 26 passes.
constexpr double s_centreTolerance = 2.5;
// Pressed faces differ from normal ones by at least this much in one channel of their mean colour.
constexpr double s_pressedDifference = 16;
// A night panel keeps at most this share of the day panel's brightness.
constexpr double s_nightShare = 0.6;

// A decoded image as rows of 32-bit ARGB values from top to bottom, without padding between rows.
// An empty array with zero sizes means that decoding failed.
struct Pixels {
    UINT width = 0;
    UINT height = 0;
    std::vector<std::uint32_t> argb;

    // Alpha is the top byte: 0x80FF0000 gives 128. Widening y first keeps the index from being
    // computed in 32 bits. There is no range check, so x and y must lie inside the image.
    UINT alpha(UINT x, UINT y) const { return argb[std::size_t { y } * width + x] >> 24; }
};

// Channels run from 0 to 255 in a finished mean; meanColour also uses the type for its running
// sums, which grow far beyond that.
struct Colour {
    double red = 0;
    double green = 0;
    double blue = 0;

    // The Rec. 709 weights, which add up to 1, so white at 255 gives 255. They are applied to the
    // stored channel values without undoing gamma, which is enough for comparing two panels.
    double luminance() const { return 0.2126 * red + 0.7152 * green + 0.0722 * blue; }
};

// Keeps COM and one imaging factory alive for the length of a test, on top of the device that the
// base class prepares.
class SkinImagesTest : public BuiltResourcesDevice {
protected:
    void SetUp() override
    {
        BuiltResourcesDevice::SetUp();
        // Noted before the assertion, because TearDown runs after a failed SetUp too and must undo
        // just what succeeded. S_FALSE, for COM already running on this thread, counts as success
        // and needs its own CoUninitialize.
        m_comInitialised = SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
        ASSERT_TRUE(m_comInitialised);
        ASSERT_EQ(CoCreateInstance(CLSID_ImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IImagingFactory,
                      m_factory.voidAddress()),
            S_OK);
    }
    void TearDown() override
    {
        // The factory must go while COM is still running. Left to the member's destructor, it
        // would be released after CoUninitialize.
        m_factory.reset();
        if (m_comInitialised) CoUninitialize();
    }

    // Decodes a file of the device's Resources folder through the imaging factory, as the display does;
    // failures are reported and give no pixels.
    Pixels decode(const std::string& relative)
    {
        Pixels pixels;
        platform::ComPtr<IImage> image;
        HRESULT result = m_factory->CreateImageFromFile(devicePath(relative).c_str(), image.address());
        EXPECT_EQ(result, S_OK) << relative;
        // The ASSERT macros return without a value and cannot be used in a function that returns
        // one, so the failure is reported by EXPECT and the way out is taken by hand.
        if (FAILED(result)) return pixels;
        ImageInfo info {};
        EXPECT_EQ(image->GetImageInfo(&info), S_OK) << relative;
        // Looks at the format the decoder found in the contents, so another kind of image renamed
        // to .png fails.
        EXPECT_EQ(info.RawDataFormat, ImageFormatPNG) << relative;
        EXPECT_LE(info.Width, s_largestSide) << relative;
        EXPECT_LE(info.Height, s_largestSide) << relative;
        platform::ComPtr<IBitmapImage> bitmap;
        // Asking for the image's own width and height avoids scaling, and the fixed pixel format
        // gives alpha, red, green and blue in one 32-bit value whatever the PNG stored.
        result = m_factory->CreateBitmapFromImage(
            image.get(), info.Width, info.Height, PixelFormat32bppARGB, InterpolationHintDefault, bitmap.address());
        EXPECT_EQ(result, S_OK) << relative;
        if (FAILED(result)) return pixels;
        BitmapData data {};
        EXPECT_EQ(bitmap->LockBits(nullptr, ImageLockModeRead, PixelFormat32bppARGB, &data), S_OK) << relative;
        pixels.width = data.Width;
        pixels.height = data.Height;
        for (UINT y = 0; y < data.Height; ++y) {
            // Stride is the distance between rows in bytes and may be larger than 4 * Width, so
            // the row's address is worked out on bytes before the cast. Copying Width pixels then
            // leaves any padding behind.
            const auto* row = reinterpret_cast<const std::uint32_t*>(
                static_cast<const BYTE*>(data.Scan0) + std::size_t { y } * static_cast<std::size_t>(data.Stride));
            pixels.argb.insert(pixels.argb.end(), row, row + data.Width);
        }
        // The locked memory may be used up to this point, which is why the rows were copied out
        // instead of keeping a pointer to them.
        bitmap->UnlockBits(&data);
        return pixels;
    }

    // The mean colour of what an image shows, each pixel weighted by its alpha.
    Colour meanColour(const std::string& relative)
    {
        Pixels pixels = decode(relative);
        Colour sum;
        double weight = 0;
        // An opaque red pixel next to a fully transparent one gives a red sum of 255 and a weight
        // of 1, so the mean is 255 and not 127.5. Empty corners therefore do not darken the
        // result.
        for (std::uint32_t pixel : pixels.argb) {
            double alpha = (pixel >> 24) / 255.0;
            sum.red += alpha * (pixel >> 16 & 255);
            sum.green += alpha * (pixel >> 8 & 255);
            sum.blue += alpha * (pixel & 255);
            weight += alpha;
        }
        // No pixels, or none with any alpha: dividing would give NaN, so the zero sum is returned
        // and such an image counts as black.
        if (weight == 0) return sum;
        return { sum.red / weight, sum.green / weight, sum.blue / weight };
    }

    platform::ComPtr<IImagingFactory> m_factory;

private:
    bool m_comInitialised = false;
};

// The device tool links the program folder's "Resources" to the build's, so every device shows the built skin.
TEST_F(SkinImagesTest, DevicesLinkTheBuiltResources)
{
    std::filesystem::path link = m_device.root() / "Program Files" / "Velmora" / "Resources";
    ASSERT_TRUE(std::filesystem::is_symlink(link));
    // read_symlink returns the target as it is stored, without resolving it, so the link must hold
    // the very path that builtResources() gives.
    EXPECT_EQ(std::filesystem::read_symlink(link), builtResources());
}

TEST_F(SkinImagesTest, EveryImageDecodesAtItsSize)
{
    for (const SkinImage& expected : s_images) {
        Pixels pixels = decode(expected.path);
        // A failed decode has zero sizes, so a missing file fails here as well as inside decode.
        EXPECT_EQ(pixels.width, expected.width) << expected.path;
        EXPECT_EQ(pixels.height, expected.height) << expected.path;
    }
}

// Symbols keep a clear edge (nothing cut off), and labels sit in the middle of their box.
TEST_F(SkinImagesTest, SymbolsAreWholeAndCentred)
{
    for (const SkinImage& image : s_images) {
        if (image.kind == Face) continue;
        Pixels pixels = decode(image.path);
        // decode has already reported the failure. Going on would trip the assertion below and end
        // the test before the remaining images are looked at.
        if (pixels.argb.empty()) continue;
        double sumX = 0, sumY = 0, drawn = 0;
        bool touchesEdge = false;
        for (UINT y = 0; y < pixels.height; ++y) {
            for (UINT x = 0; x < pixels.width; ++x) {
                // Alpha 15 is still empty and 16 is drawn, so a barely visible fringe may reach
                // the edge without failing the image.
                if (pixels.alpha(x, y) < s_drawnAlpha) continue;
                // Column 0 and column width - 1 both count as edge, and rows likewise, so a symbol
                // needs at least one clear pixel on all four sides.
                touchesEdge = touchesEdge || x == 0 || y == 0 || x + 1 == pixels.width || y + 1 == pixels.height;
                sumX += x;
                sumY += y;
                ++drawn;
            }
        }
        // Guards the divisions below against zero. It ends the whole test, so the images after an
        // empty one are not checked in that run.
        ASSERT_GT(drawn, 0) << image.path << " shows nothing";
        EXPECT_FALSE(touchesEdge) << image.path;
        if (image.kind != Label) continue;
        // Pixel indexes run from 0 to width - 1, so the middle of 48 columns is 23.5 and not 24.
        // Drawn pixels count the same however transparent they are; a heavier left half pulls the
        // mean to the left.
        EXPECT_NEAR(sumX / drawn, (pixels.width - 1) / 2.0, s_centreTolerance) << image.path;
        EXPECT_NEAR(sumY / drawn, (pixels.height - 1) / 2.0, s_centreTolerance) << image.path;
    }
}

TEST_F(SkinImagesTest, PressedFacesDifferAndNightPanelsAreDarker)
{
    for (const auto& [normal, pressed] : s_pressedPairs) {
        Colour before = meanColour(normal), after = meanColour(pressed);
        // The channel that changes most decides: from (100, 100, 100) to (100, 120, 100) the
        // difference is 20, which passes, while an average over the channels would give less than
        // 7. A pressed face that merely moves its drawing keeps the same mean and fails.
        double difference = std::max({ std::abs(before.red - after.red), std::abs(before.green - after.green),
            std::abs(before.blue - after.blue) });
        EXPECT_GE(difference, s_pressedDifference) << normal << " and " << pressed;
    }
    // With a day brightness of 100 the night panel may reach 60. Both values are means over the
    // visible pixels, so the size of transparent borders plays no part.
    for (const auto& [day, night] : s_nightPairs)
        EXPECT_LE(meanColour(night).luminance(), s_nightShare * meanColour(day).luminance()) << day << " and " << night;
}

// Template images are read through the stretch-template file; they must decode like every other image.
TEST_F(SkinImagesTest, TemplateImagesDecode)
{
    std::filesystem::path folder = builtResources() / "templates";
    ASSERT_TRUE(std::filesystem::is_directory(folder));
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        // Whatever lies directly in the folder has to decode, whether or not its name ends in
        // .png, and decode's limits on format and size apply to it too.
        EXPECT_FALSE(decode("templates/" + entry.path().filename().string()).argb.empty()) << entry.path();
        ++count;
    }
    // An empty folder would otherwise pass with nothing checked.
    EXPECT_GT(count, 0);
}

// A file the screens do not ask for is a misspelt name: the image the code wants would then be missing.
TEST_F(SkinImagesTest, NoImageOutsideTheList)
{
    std::set<std::string> listed;
    for (const SkinImage& image : s_images)
        listed.insert(image.path);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(builtResources())) {
        // Other files share the folder, languages.txt among them.
        if (entry.path().extension() != ".png") continue;
        // Gives "numbers/0.png" for a file in a subfolder, the same form as in the table.
        std::string relative = std::filesystem::relative(entry.path(), builtResources()).string();
        // TemplateImagesDecode covers these. The opposite case, a listed image with no file, is
        // caught by EveryImageDecodesAtItsSize.
        if (relative.starts_with("templates/")) continue;
        EXPECT_TRUE(listed.contains(relative)) << relative;
    }
}

} // namespace

} // namespace velmora::test

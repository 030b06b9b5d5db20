// Turning the device screen through the display settings, and what the GL display gets of a window.
#include "platform/device/DeviceToolRun.h"
#include "support/TempDevice.h"

#include <EGL/egl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <platform/displaysettings.h>
#include <platform/gl.h>

namespace {

// dmSize and dmFields must both be filled in: the first says how large the record is, the second
// which of its members count. Without the orientation flag the turn would not be read as a
// request.
DEVMODEW orientationMode(DWORD orientation)
{
    DEVMODEW mode {};
    mode.dmSize = sizeof mode;
    mode.dmFields = DM_DISPLAYORIENTATION;
    mode.dmDisplayOrientation = orientation;
    return mode;
}

class DisplaySettingsTest : public ::testing::Test {
protected:
    velmora::test::TempDevice m_device;
};

// The steps share one screen, so each expected size depends on the steps before it. The quarter
// turns, 90 and 270, give 800 by 480; 0 and 180 give 480 by 800. The third step asks for DMDO_0
// with CDS_TEST, which succeeds but only tries the mode, so the screen stays 800 by 480 from the
// step before.
TEST_F(DisplaySettingsTest, OrientationsTurnTheScreenBetweenPortraitAndLandscape)
{
    struct Step {
        DWORD orientation;
        DWORD flags;
        LONG width;
        LONG height;
    };
    const Step steps[] = {
        { DMDO_270, CDS_RESET, 800, 480 },
        { DMDO_90, 0, 800, 480 },
        { DMDO_0, CDS_TEST, 800, 480 },
        { DMDO_180, CDS_RESET, 480, 800 },
        { DMDO_0, 0, 480, 800 },
        { DMDO_90, CDS_UPDATEREGISTRY, 800, 480 },
    };
    for (const Step& step : steps) {
        DEVMODEW mode = orientationMode(step.orientation);
        EXPECT_EQ(ChangeDisplaySettingsExW(nullptr, &mode, nullptr, step.flags, nullptr), DISP_CHANGE_SUCCESSFUL);
        SIZE size = velmora::platform::screenSize();
        EXPECT_EQ(size.cx, step.width) << step.orientation << " flags " << step.flags;
        EXPECT_EQ(size.cy, step.height) << step.orientation << " flags " << step.flags;
    }
}

// Each entry spoils one thing, so the result code tells which check refused it. A short record or
// an unknown device is a bad parameter, while a well-formed record asking for something else than
// a known turn is a bad mode. The last entry passes no mode at all, which succeeds. The width of
// 480 at the end shows that no entry turned the screen.
TEST_F(DisplaySettingsTest, BadRequestsChangeNothing)
{
    DEVMODEW good = orientationMode(DMDO_270);
    DEVMODEW shortRecord = good;
    shortRecord.dmSize = 8;
    DEVMODEW otherField = good;
    otherField.dmFields = DM_PELSWIDTH;
    DEVMODEW badTurn = orientationMode(3);
    struct Case {
        const wchar_t* device;
        DEVMODEW* mode;
        DWORD flags;
        LONG result;
    };
    const Case cases[] = {
        { nullptr, &shortRecord, 0, DISP_CHANGE_BADPARAM },
        { L"\\\\.\\DISPLAY2", &good, 0, DISP_CHANGE_BADPARAM },
        { nullptr, &good, 0x100, DISP_CHANGE_BADFLAGS },
        { nullptr, &otherField, 0, DISP_CHANGE_BADMODE },
        { nullptr, &badTurn, 0, DISP_CHANGE_BADMODE },
        { nullptr, nullptr, 0, DISP_CHANGE_SUCCESSFUL },
    };
    for (const Case& entry : cases)
        EXPECT_EQ(ChangeDisplaySettingsExW(entry.device, entry.mode, nullptr, entry.flags, nullptr), entry.result);
    EXPECT_EQ(velmora::platform::screenSize().cx, 480);
}

// With equal sides a quarter turn swaps 600 with 600, so the request succeeds and the size stays
// as it was.
TEST_F(DisplaySettingsTest, SquareScreenHasNoOrientationToTurn)
{
    ASSERT_TRUE(velmora::platform::setScreenSize(SIZE { 600, 600 }));
    DEVMODEW mode = orientationMode(DMDO_90);
    EXPECT_EQ(ChangeDisplaySettingsExW(nullptr, &mode, nullptr, 0, nullptr), DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(velmora::platform::screenSize().cx, 600);
}

TEST_F(DisplaySettingsTest, GlContextNeedsAWindowAndMakesAPbufferOfItsSizeHeadless)
{
    EXPECT_EQ(velmora::platform::GlDeviceContext::get(nullptr), nullptr);
    WNDCLASSW windowClass {};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.lpszClassName = L"GlContextTestWindow";
    RegisterClassW(&windowClass);
    HWND window
        = CreateWindowExW(0, windowClass.lpszClassName, L"", 0, 0, 0, 123, 45, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    std::unique_ptr<velmora::platform::GlDeviceContext> context = velmora::platform::GlDeviceContext::get(window);
    ASSERT_NE(context, nullptr);
    EGLDisplay display = context->eglDisplay();
    ASSERT_NE(display, EGL_NO_DISPLAY);
    EGLConfig config = context->chooseConfig(display);
    ASSERT_NE(config, nullptr);
    EGLSurface surface = context->createSurface(display, config);
    ASSERT_NE(surface, EGL_NO_SURFACE);
    EGLint width = 0;
    eglQuerySurface(display, surface, EGL_WIDTH, &width);
    EXPECT_EQ(width, 123);
    EXPECT_FALSE(context->surfaceOutdated(display, surface));
    // Only the width changes, from 123 to 200, while the height stays 45. A difference in one
    // dimension must be enough to make the surface outdated.
    MoveWindow(window, 0, 0, 200, 45, FALSE);
    EXPECT_TRUE(context->surfaceOutdated(display, surface));
    // Only the main window's scene is listed.
    EXPECT_FALSE(context->sceneWanted());
    // The surface goes before the display that owns it, and the window last, because both were
    // made for it.
    eglDestroySurface(display, surface);
    eglTerminate(display);
    DestroyWindow(window);
}

// The two exit codes differ on purpose: 1 for a correct command that finds no main program, 2 with
// the usage text for a surplus argument.
TEST_F(DisplaySettingsTest, SceneCommandNeedsARunningMainProgram)
{
    std::filesystem::create_directories(m_device.root() / ".device");
    std::string out;
    EXPECT_EQ(velmora::test::runDeviceToolWithErrors({ "scene" }, &out), 1);
    EXPECT_NE(out.find("no main program runs on this device"), std::string::npos) << out;
    EXPECT_EQ(velmora::test::runDeviceToolWithErrors({ "scene", "extra" }, &out), 2);
    EXPECT_NE(out.find("usage"), std::string::npos) << out;
}

} // namespace

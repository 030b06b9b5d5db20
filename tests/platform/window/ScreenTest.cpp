// The device screen: 480 x 800 unless the device says otherwise, and what a damaged setting gives.
#include "platform/kernel.h"
#include "platform/window.h"
#include "support/TempDevice.h"

#include <gtest/gtest.h>

using velmora::test::TempDevice;

// The order of calls matters: the defaults are read before anything sets a size, and each later
// read must reflect the latest change without a restart or a new device.
TEST(DeviceScreen, IsPortraitByDefaultAndFollowsTheDevicesSetting)
{
    TempDevice device;
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 480);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 800);

    ASSERT_TRUE(velmora::platform::setScreenSize({ 800, 480 }));
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 800);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 480);
    ASSERT_TRUE(velmora::platform::setScreenSize({ 480, 800 }));
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 480) << "a turn back is seen at once";

    // Writing the file directly goes around setScreenSize, which shows that the metrics follow the
    // device's file itself, with the width first and the height second.
    device.write(".device/screen", "1024 600\n");
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 600);
}

TEST(DeviceScreen, ADamagedSettingGivesTheDefault)
{
    TempDevice device;
    // The bad texts range from no number at all to a missing, extra, zero, negative or oversized
    // one. The default replaces the pair as a whole: "99999 10" must give a height of 800, not 10.
    for (const char* text : { "", "abc", "480", "480x800", "0 800", "-480 800", "480 800 9", "99999 10", "480 1e9" }) {
        device.write(".device/screen", text);
        EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 480) << text;
        EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 800) << text;
    }
}

TEST(DeviceScreen, ImpossibleSizesAreRefused)
{
    TempDevice device;
    for (SIZE size : { SIZE { 0, 800 }, SIZE { 480, -1 }, SIZE { 20000, 800 } }) {
        // Clearing the error first proves that the code read below comes from this call and not
        // from the previous round.
        SetLastError(0);
        EXPECT_FALSE(velmora::platform::setScreenSize(size));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 480);
}

TEST(DeviceScreen, ADefaultSizedTopLevelWindowCoversTheScreen)
{
    TempDevice device;
    velmora::platform::setScreenSize({ 800, 480 });
    WNDCLASSW windowClass {};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.lpszClassName = L"WholeScreen";
    ASSERT_NE(RegisterClassW(&windowClass), 0);
    HWND window = CreateWindowExW(
        0, L"WholeScreen", nullptr, 0, CW_USEDEFAULT, 0, CW_USEDEFAULT, 0, nullptr, nullptr, nullptr, nullptr);
    RECT rect;
    ASSERT_TRUE(GetWindowRect(window, &rect));
    // These are edges, not sizes; they equal the 800 x 480 of the screen for a window whose corner
    // is at 0, 0.
    EXPECT_EQ(rect.right, 800);
    EXPECT_EQ(rect.bottom, 480);
    DestroyWindow(window);
}

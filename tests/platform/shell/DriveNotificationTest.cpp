// The shell's drive notifications: the storage card's folder appearing and vanishing at the top of the device.
#include "platform/kernel.h"
#include "platform/shellnotify.h"
#include "platform/window.h"
#include "support/TempDevice.h"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

using velmora::test::TempDevice;
namespace fs = std::filesystem;

namespace {

// Folders are created, moved and removed in a temporary device, and the drive messages this causes
// are collected from the queue of a window made for the test. SetUp registers a window class and
// creates the window, a test registers that window for drive events, and events pumps the queue
// until enough have come or time is up. The queue belongs to the thread that created the window,
// so events has to run on the test's own thread.
class DriveNotificationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The tests move folders out of and into this place, and a rename needs the parent folder
        // to exist.
        fs::create_directories(m_device.root() / ".device" / "run");
        WNDCLASSW windowClass {};
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"DriveNotificationTest";
        ASSERT_NE(RegisterClassW(&windowClass), 0);
        m_window = CreateWindowExW(
            0, L"DriveNotificationTest", L"", 0, 0, 0, 0, 0, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(m_window, nullptr);
    }
    void TearDown() override
    {
        // The window goes first, because a class cannot be unregistered while one of its windows
        // exists.
        DestroyWindow(m_window);
        UnregisterClassW(L"DriveNotificationTest", GetModuleHandleW(nullptr));
    }

    // The drive events posted to the window until count arrived or the wait passed.
    std::vector<WPARAM> events(size_t count, std::chrono::milliseconds wait = std::chrono::seconds(10))
    {
        std::vector<WPARAM> seen;
        auto deadline = std::chrono::steady_clock::now() + wait;
        while (seen.size() < count && std::chrono::steady_clock::now() < deadline) {
            MSG message;
            // Empties the queue before count is looked at again, so the result can hold more than
            // count events; a surplus one then fails the comparison. Messages of other kinds are
            // dropped.
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                if (message.message == WM_FILECHANGEINFO && message.hwnd == m_window) {
                    EXPECT_EQ(message.lParam, 0);
                    seen.push_back(message.wParam);
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return seen;
    }

    TempDevice m_device;
    HWND m_window = nullptr;
};

TEST_F(DriveNotificationTest, TheCardFolderAppearingAndVanishingIsReported)
{
    SHCHANGENOTIFYENTRY entry { SHCNE_DRIVEADD | SHCNE_DRIVEREMOVED, nullptr, TRUE };
    ASSERT_TRUE(SHChangeNotifyRegister(m_window, &entry));
    // Only the second, third, fifth and sixth steps are reported: creating the card, moving it
    // away, moving a finished folder in under the card's name, and removing it. Neither the other
    // folder nor the one made below the top level gives an event.
    fs::create_directory(m_device.root() / "Other Folder"); // not the card
    fs::create_directory(m_device.root() / "storage card"); // the card, whatever the case
    fs::rename(m_device.root() / "storage card", m_device.root() / ".device" / "run" / "gone");
    fs::create_directory(m_device.root() / ".device" / "run" / "staged");
    fs::rename(m_device.root() / ".device" / "run" / "staged", m_device.root() / "Storage Card");
    fs::remove(m_device.root() / "Storage Card");
    EXPECT_EQ(
        events(4), (std::vector<WPARAM> { SHCNE_DRIVEADD, SHCNE_DRIVEREMOVED, SHCNE_DRIVEADD, SHCNE_DRIVEREMOVED }));

    // Only the events of the mask.
    SHCHANGENOTIFYENTRY added { SHCNE_DRIVEADD, nullptr, TRUE };
    // Registering the same window again replaces its first mask: the removal between the two
    // creations no longer arrives.
    ASSERT_TRUE(SHChangeNotifyRegister(m_window, &added));
    fs::create_directory(m_device.root() / "Storage Card");
    fs::remove(m_device.root() / "Storage Card");
    fs::create_directory(m_device.root() / "Storage Card");
    EXPECT_EQ(events(2), (std::vector<WPARAM> { SHCNE_DRIVEADD, SHCNE_DRIVEADD }));

    ASSERT_TRUE(SHChangeNotifyDeregister(m_window));
    fs::remove(m_device.root() / "Storage Card");
    // Nothing is expected, so the whole wait is spent; hence 300 milliseconds instead of the
    // default ten seconds.
    EXPECT_TRUE(events(1, std::chrono::milliseconds(300)).empty());
    // The window has no registration left, so a second attempt fails.
    EXPECT_FALSE(SHChangeNotifyDeregister(m_window));
}

TEST_F(DriveNotificationTest, RefusesWhatItCannotReport)
{
    SHCHANGENOTIFYENTRY entry { SHCNE_DRIVEADD, nullptr, TRUE };
    EXPECT_FALSE(SHChangeNotifyRegister(nullptr, &entry));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(SHChangeNotifyRegister(m_window, nullptr));
    // An array, because the entry takes a pointer to writable characters. Naming a folder to watch
    // is refused as not supported.
    wchar_t folder[] = L"\\MUSIC";
    SHCHANGENOTIFYENTRY watched { SHCNE_DRIVEADD, folder, TRUE };
    EXPECT_FALSE(SHChangeNotifyRegister(m_window, &watched));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
    // An event other than the two drive events is refused at registration, not silently ignored.
    SHCHANGENOTIFYENTRY files { 0x1, nullptr, TRUE };
    EXPECT_FALSE(SHChangeNotifyRegister(m_window, &files));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
}

} // namespace

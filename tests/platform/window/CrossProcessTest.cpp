// Top-level windows of other processes of the device: found, posted to, activated; gone with their process.
#include "HelperProcess.h"
#include "WindowTestSupport.h"
#include "platform/device.h"
#include "platform/kernel.h"
#include "platform/window.h"
#include "support/TempDevice.h"
#include "window/RemoteRequest.h"

#include <cinttypes>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

using namespace velmora::platform;
using velmora::test::HelperProcess;
using velmora::test::TempDevice;
using velmora::test::TestWindowClass;

namespace {

// Worked out anew on each call, because the runtime folder belongs to the TempDevice of the
// running test. The result is dereferenced unchecked, so a device must exist first.
std::filesystem::path windowsFolder()
{
    return *runtimeFolder() / "windows";
}

// The name is the handle as 16 hexadecimal digits with leading zeros, so handle 0x500000001
// becomes "0000000500000001.window". With the suffix that is 23 characters, well within the
// buffer.
std::string windowFile(HWND window)
{
    char name[40];
    std::snprintf(name, sizeof name, "%016" PRIxPTR ".window", reinterpret_cast<uintptr_t>(window));
    return name;
}

// Builds the text that the helper process is expected to print for a message: the kind, then the
// three values in decimal. wParam is unsigned and lParam signed, so all bits set and -5 look quite
// different.
std::string line(const char* kind, UINT message, WPARAM wParam, LPARAM lParam)
{
    return std::string(kind) + " " + std::to_string(message) + " " + std::to_string(wParam) + " "
        + std::to_string(lParam);
}

LPARAM handleValue(HWND window)
{
    return reinterpret_cast<LPARAM>(window);
}

} // namespace

TEST(WindowCrossProcess, AnotherProcesssWindowIsFoundDescribedAndPostedTo)
{
    TempDevice device;
    HelperProcess helper("RemotePanelWindow", "Remote title");
    HWND window = helper.window();
    ASSERT_NE(window, nullptr);
    // The class name matches without regard to case, also across processes.
    EXPECT_EQ(FindWindowW(L"remotepanelwindow", nullptr), window);
    EXPECT_EQ(FindWindowW(L"RemotePanelWindow", L"Remote title"), window);
    // When a title is given it has to match too; the right class alone is not enough.
    EXPECT_EQ(FindWindowW(L"RemotePanelWindow", L"Other title"), nullptr);
    EXPECT_TRUE(IsWindow(window));
    DWORD processId = 0;
    EXPECT_EQ(GetWindowThreadProcessId(window, &processId), helper.threadId());
    EXPECT_EQ(processId, static_cast<DWORD>(helper.processId()));
    wchar_t name[64];
    // The result is the 17 characters of the name, without the terminator.
    EXPECT_EQ(GetClassNameW(window, name, 64), 17);
    EXPECT_STREQ(name, L"RemotePanelWindow");

    // Order is kept, and only the values travel.
    ASSERT_TRUE(PostMessageW(window, 6025, 0, 0));
    ASSERT_TRUE(PostMessageW(window, 8030, 0, 0));
    ASSERT_TRUE(PostMessageW(window, WM_KEYUP, 234, 0x5A17C0DE));
    // The extreme values show that neither parameter is narrowed on the way: every bit of wParam
    // is set and lParam is negative.
    ASSERT_TRUE(PostMessageW(window, WM_APP, ~WPARAM { 0 }, -5));
    EXPECT_EQ(helper.readLine(), line("posted", 6025, 0, 0));
    EXPECT_EQ(helper.readLine(), line("posted", 8030, 0, 0));
    EXPECT_EQ(helper.readLine(), line("posted", WM_KEYUP, 234, 0x5A17C0DE));
    EXPECT_EQ(helper.readLine(), line("posted", WM_APP, ~WPARAM { 0 }, -5));

    SetLastError(0);
    // Across processes only posting is supported. A send returns 0, which could also be a real
    // answer, so the error code has to be checked.
    EXPECT_EQ(SendMessageW(window, WM_APP, 0, 0), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
    RECT rect;
    EXPECT_FALSE(GetWindowRect(window, &rect));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));

    // Nothing destroys the window from here; the close message is posted, and the helper's own
    // loop does the rest.
    ASSERT_TRUE(PostMessageW(window, WM_CLOSE, 0, 0));
    EXPECT_EQ(helper.wait(), 0) << "its default procedure destroyed the window and its loop ended";
    EXPECT_EQ(FindWindowW(L"RemotePanelWindow", nullptr), nullptr);
    EXPECT_FALSE(std::filesystem::exists(windowsFolder() / windowFile(window))) << "an orderly end cleans up";
}

TEST(WindowCrossProcess, AKilledProcesssWindowsDisappearAndTheirFilesGo)
{
    TempDevice device;
    HelperProcess helper("DoomedWindow");
    HWND window = helper.window();
    ASSERT_EQ(FindWindowW(L"DoomedWindow", nullptr), window);
    // A process has one socket, named after its process id, beside one file for each window.
    std::filesystem::path socket = windowsFolder() / (std::to_string(helper.processId()) + ".socket");
    ASSERT_TRUE(std::filesystem::exists(socket));

    // A killed process runs no cleanup, so the window file and the socket stay behind for others
    // to remove.
    helper.kill();
    // The helper has ended but has not been reaped, so its process id still exists. The lookup
    // must therefore not take an existing id as proof of a living owner.
    helper.waitUntilEnded();
    EXPECT_EQ(FindWindowW(L"DoomedWindow", nullptr), nullptr) << "its zombie owns nothing";
    EXPECT_FALSE(IsWindow(window));
    SetLastError(0);
    EXPECT_FALSE(PostMessageW(window, WM_APP, 0, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    // The lookups above have cleared away what the dead process left, both its window file and its
    // socket.
    EXPECT_FALSE(std::filesystem::exists(windowsFolder() / windowFile(window)));
    EXPECT_FALSE(std::filesystem::exists(socket));
}

TEST(WindowCrossProcess, TheForegroundMovesBetweenProcesses)
{
    TempDevice device;
    HelperProcess helper("FrontWindow");
    ASSERT_TRUE(SetForegroundWindow(helper.window()));
    // Activation arrives before the focus, and both are sent to the window procedure, not posted
    // to the queue.
    EXPECT_EQ(helper.readLine(), line("sent", WM_ACTIVATE, WA_ACTIVE, 0));
    EXPECT_EQ(helper.readLine(), line("sent", WM_SETFOCUS, 0, 0));
    EXPECT_EQ(GetForegroundWindow(), helper.window());

    TestWindowClass windowClass;
    HWND own = windowClass.create();
    // Showing the window in this process takes the foreground away from the helper without an
    // explicit call.
    ShowWindow(own, SW_SHOW);
    EXPECT_EQ(GetForegroundWindow(), own);
    // The losing window is told which window takes over: in lParam for the activation, in wParam
    // for the focus.
    EXPECT_EQ(helper.readLine(), line("sent", WM_ACTIVATE, WA_INACTIVE, handleValue(own)));
    EXPECT_EQ(helper.readLine(), line("sent", WM_KILLFOCUS, static_cast<WPARAM>(handleValue(own)), 0));
    DestroyWindow(own);
}

TEST(WindowCrossProcess, ABroadcastReachesTheWindowsOfEveryProcess)
{
    TempDevice device;
    HelperProcess helper("BroadcastWindow");
    TestWindowClass windowClass;
    HWND own = windowClass.create();
    // One post has to reach windows in both processes: the helper reports its copy through its
    // output, and this process finds its own in the queue.
    ASSERT_TRUE(PostMessageW(HWND_BROADCAST, WM_SETTINGCHANGE, 0, 0));
    EXPECT_EQ(helper.readLine(), line("posted", WM_SETTINGCHANGE, 0, 0));
    MSG message;
    ASSERT_TRUE(PeekMessageW(&message, own, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, static_cast<UINT>(WM_SETTINGCHANGE));
    DestroyWindow(own);
}

TEST(WindowCrossProcess, DatagramsThatAreNotRequestsForItsWindowsAreDropped)
{
    TempDevice device;
    HelperProcess helper("GuardedWindow");
    HWND window = helper.window();
    ASSERT_NE(window, nullptr);
    std::filesystem::path socketPath = windowsFolder() / (std::to_string(helper.processId()) + ".socket");
    struct stat status;
    ASSERT_EQ(stat(socketPath.c_str(), &status), 0);
    // Only the owning user may read or write the socket and enter the folder.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    ASSERT_EQ(stat(windowsFolder().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);

    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // The address has a fixed, small array for the path. The strict comparison leaves room for the
    // terminator that strcpy adds.
    ASSERT_LT(socketPath.string().size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, socketPath.c_str());
    int sender = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    // The socket is written to directly, past PostMessageW, because the library would not build
    // malformed requests. Each datagram must go out whole.
    auto send = [&](const void* bytes, size_t size) {
        ASSERT_EQ(sendto(sender, bytes, size, 0, reinterpret_cast<sockaddr*>(&address), sizeof address),
            static_cast<ssize_t>(size));
    };
    // A correct request serves as the base, and each bad one below changes a single thing, so that
    // only this one thing can be the reason for dropping it.
    RemoteRequest valid;
    valid.window = reinterpret_cast<std::uint64_t>(window);
    valid.message = WM_APP + 7;

    send("bad", 3);
    // This begins with a valid request and is merely 16 bytes too long, so a receiver that looked
    // only at the start would accept it.
    char tooLong[sizeof(RemoteRequest) + 16] = {};
    std::memcpy(tooLong, &valid, sizeof valid);
    send(tooLong, sizeof tooLong);
    RemoteRequest wrongMagic = valid;
    wrongMagic.magic = 0x12345678;
    send(&wrongMagic, sizeof wrongMagic);
    RemoteRequest unknownWindow = valid;
    // The upper 32 bits name the right process, but the lower half is not expected to belong to
    // any of its windows.
    unknownWindow.window = (static_cast<std::uint64_t>(helper.processId()) << 32) | 1;
    send(&unknownWindow, sizeof unknownWindow);
    RemoteRequest unknownKind = valid;
    unknownKind.kind = static_cast<RemoteRequestKind>(99);
    send(&unknownKind, sizeof unknownKind);
    // The good request goes last on the same socket: when it is the first line the helper prints,
    // all the earlier ones must have been dropped.
    send(&valid, sizeof valid);
    close(sender);

    EXPECT_EQ(helper.readLine(), line("posted", WM_APP + 7, 0, 0)) << "everything before it was dropped";
    ASSERT_TRUE(PostMessageW(window, WM_APP + 8, 0, 0));
    EXPECT_EQ(helper.readLine(), line("posted", WM_APP + 8, 0, 0)) << "and the process still listens";
}

TEST(WindowCrossProcess, DamagedWindowFilesAreSkippedAndThoseOfEndedProcessesRemoved)
{
    TempDevice device;
    // No window has been made on this fresh device yet, so the folder is created by hand.
    std::filesystem::create_directories(windowsFolder());
    auto write = [](const std::string& name, const std::string& text) {
        std::ofstream(windowsFolder() / name, std::ios::binary) << text;
    };
    // The parts agree with each other: 0x7ffffff0, the upper half of the handle, is 2147483632,
    // the process id on the next line. The record is thus readable, and only its owner is missing.
    const std::string record = "velmora-window 1\nhandle 7ffffff000000001\nprocess 2147483632 1\nthread 1\n"
                               "class Ghost\ntitle \n";
    write("7ffffff000000001.window", record);
    write("garbage.window", "velmora-window 1\nhandle zz\n");
    // Here the upper half of the handle says process 5 while the record says 6, and the file name
    // fits neither.
    write("mismatch.window", "velmora-window 1\nhandle 0000000500000001\nprocess 6 1\nthread 1\nclass Ghost\ntitle \n");
    write("huge.window", std::string(20000, 'x'));

    EXPECT_EQ(FindWindowW(L"Ghost", nullptr), nullptr);
    EXPECT_FALSE(std::filesystem::exists(windowsFolder() / "7ffffff000000001.window")) << "its owner is gone";
    EXPECT_TRUE(std::filesystem::exists(windowsFolder() / "garbage.window")) << "what cannot be read is left alone";

    // A real window of the same class must still be found among the damaged files that remain in
    // the folder.
    HelperProcess helper("Ghost");
    EXPECT_EQ(FindWindowW(L"Ghost", nullptr), helper.window());
}

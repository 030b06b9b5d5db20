// The device screen while the process has a main window: the X11 window or the headless screen, the tool's
// socket, the input router and the screenshots that wait for a frame. Lives on the presentation thread only.
#pragma once

#include "present/DeviceInput.h"
#include "present/Presentation.h"
#include "present/RequestServer.h"
#include "present/ScreenLayout.h"
#include "present/ScreenPainter.h"
#include "present/X11Screen.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <poll.h>
#include <vector>

namespace velmora::platform {

class ScreenSession final : public RequestServer::Handler {
public:
    // Opens the X11 window when DISPLAY is set; headless otherwise or when the display cannot be used.
    ScreenSession(Presentation& presentation, const WindowSnapshot& main, const std::filesystem::path& runtimeFolder);

    HWND mainWindow() const { return m_main.handle; }
    std::optional<NativeSurface> nativeSurface() const;
    // Takes the main window's and the screen's present state; menuChanged: the soft keys must be drawn again.
    void update(const WindowSnapshot& main, bool menuChanged);
    void addDescriptors(std::vector<pollfd>& descriptors) const;
    // How long the thread may sleep before the session has something to do (ms, -1: until an event).
    int timeout() const;
    void handle(const std::vector<pollfd>& descriptors);

    void request(int connection, const PresentRequest& request, FileDescriptor attached) override;
    void closed(int connection) override;

private:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds s_screenshotWait { 4500 };

    struct PendingScreenshot {
        int connection = -1;
        FileDescriptor output;
        Clock::time_point deadline;
        Presentation::Progress seen;
    };

    void takeScreenSize();
    void requestScreenshot(int connection, FileDescriptor output);
    void completeScreenshots();
    void writeScreenshot(PendingScreenshot& screenshot);
    bool routeInput(const PresentRequest& request);
    std::string softKeysText() const;
    Canvas compose(bool withFrame);
    void showStrips();

    Presentation& m_presentation;
    WindowSnapshot m_main;
    ScreenLayout m_layout;
    ScreenPainter m_painter;
    DeviceInput m_input;
    std::unique_ptr<X11Screen> m_x11;
    RequestServer m_server;
    std::vector<PendingScreenshot> m_screenshots;
    WORD m_shownMinute = 0xFFFF;
};

} // namespace velmora::platform

// The device screen of a main program: while the process has a main window, the presentation thread shows the
// screen as an X11 window (DISPLAY set) or keeps it in memory (headless), routes the stylus and keys to the
// windows, and serves the device tool (screenshots, injected input, the soft keys). It starts with the first main
// window, waits on events only (an idle screen costs no processor time) and ends when the process exits.
#pragma once

#include "kernel/FileDescriptor.h"
#include "present/Canvas.h"
#include "present/PresentationSurface.h"
#include "window/WindowSystem.h"

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>

namespace velmora::platform {

class Presentation final : public WindowObserver {
public:
    static Presentation& instance();

    void windowPainted(HWND window) override;
    void windowsChanged() override;
    void menuBarChanged();

    // The seam of the GL display (PresentationSurface).
    std::optional<NativeSurface> nativeSurface(HWND window);
    void attach(HWND window);
    void detach(HWND window);
    bool frameWanted(HWND window);
    void submitFrame(HWND window, const FrameImage& frame);

    // For the screen session on the presentation thread.
    struct Progress {
        std::uint64_t paints = 0; // of the main window
        std::uint64_t frames = 0; // handed by its GL display
        bool attached = false;
    };
    Progress progress();
    // Puts the last handed frame at the region's top-left corner, clipped to the region.
    void drawFrame(Canvas& canvas, const RECT& region);
    void setScreenshotsWaiting(size_t count);
    void setNativeSurface(HWND window, std::optional<NativeSurface> surface);

    // Ends the presentation thread (its X11 window and socket go with it); at process exit.
    void stopForExit();

private:
    Presentation() = default;
    void startOnce();
    void run();
    // With the lock held.
    void wake();
    // What arrived since the thread last looked.
    struct Arrived {
        bool exiting = false;
        bool menuChanged = false;
    };
    Arrived takeArrived();

    std::mutex m_mutex;
    std::condition_variable m_settled;
    bool m_started = false;
    bool m_exiting = false;
    bool m_menuChanged = false;
    HWND m_mainWindow = nullptr;
    // The main window whose showing the presentation thread has settled, and where it is shown.
    HWND m_surfaceWindow = nullptr;
    std::optional<NativeSurface> m_surface;
    Progress m_progress;
    HWND m_attached = nullptr;
    Canvas m_frame;
    size_t m_screenshotsWaiting = 0;
    FileDescriptor m_wake;
    std::thread m_thread;
};

} // namespace velmora::platform

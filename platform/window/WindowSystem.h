// The window system as the presentation and the shell see it: the windows of this process and their places on
// the device screen, input posted as the device's own keys and stylus would post it, and notice of what needs
// painting. Everything here is of this process only.
#pragma once

#include "platform/window.h"

#include <optional>
#include <string>
#include <vector>

namespace velmora::platform {

// Told of changes, on whichever thread made them; it must not block and must not be freed while set.
class WindowObserver {
public:
    virtual ~WindowObserver() = default;
    // The window waits to be painted.
    virtual void windowInvalidated(HWND window) { }
    // The window's procedure has painted it (EndPaint).
    virtual void windowPainted(HWND window) { }
    // A window came or went, was shown or hidden, moved or changed its size.
    virtual void windowsChanged() { }
};

// Sees every key the input router posts, after posting it: the menu bar turns the soft keys into commands.
class KeyObserver {
public:
    virtual ~KeyObserver() = default;
    virtual void keyRouted(HWND target, UINT message, UINT virtualKey) = 0;
};

struct WindowSnapshot {
    HWND handle = nullptr;
    std::wstring className;
    std::wstring title;
    RECT screenRect {}; // in device-screen coordinates
    DWORD style = 0;
    DWORD exStyle = 0;
    UINT classStyle = 0;
    DWORD threadId = 0;
    bool visible = false; // shown, with all its ancestors
    bool waitsForPaint = false;
};

class VELMORA_PLATFORM_API WindowSystem {
public:
    static void setObserver(WindowObserver* observer);
    static void setKeyObserver(KeyObserver* observer);

    // The top-level windows of this process, oldest first.
    static std::vector<WindowSnapshot> topLevelWindows();
    // The children of a window, oldest (bottom-most) first.
    static std::vector<WindowSnapshot> childrenOf(HWND window);
    static std::optional<WindowSnapshot> window(HWND window);

    // Posts a key, character or pointer message into the queue of the window's thread as input (QS_KEY,
    // QS_MOUSEMOVE, QS_MOUSEBUTTON), with point as the message's screen position.
    static bool postInput(HWND window, UINT message, WPARAM wParam, LPARAM lParam, POINT point);

    // What BeginPaint hands out as the device context of a window; until a provider is set, the window's
    // handle names its paint context.
    using PaintContextProvider = HDC (*)(HWND window);
    static void setPaintContextProvider(PaintContextProvider provider);

    // For the window system itself.
    static void notifyInvalidated(HWND window);
    static void notifyPainted(HWND window);
    static void notifyWindowsChanged();
    static void notifyKeyRouted(HWND target, UINT message, UINT virtualKey);
    static HDC paintContext(HWND window);
};

} // namespace velmora::platform

// What the window system knows about one window of this process. Every field is read and written with the
// window manager's lock held.
#pragma once

#include "platform/window.h"
#include "window/WindowClassTable.h"

#include <memory>
#include <string>
#include <vector>

namespace velmora::platform {

// The part of a window that waits to be painted: one bounding rectangle in client coordinates.
struct UpdateRegion {
    bool empty = true;
    RECT bounds {};
    bool erase = false;
};

enum class WindowState {
    Creating, // between the handle's birth and the end of WM_CREATE
    Alive,
    Destroying, // DestroyWindow has begun; the handle still names the window
};

struct WindowRecord {
    HWND handle = nullptr;
    std::shared_ptr<WindowClass> windowClass;
    WNDPROC procedure = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    std::wstring title;
    HWND parent = nullptr; // the parent of a child window
    HWND owner = nullptr; // the owner of a top-level window
    std::vector<HWND> children;
    DWORD threadId = 0;
    HINSTANCE instance = nullptr;
    LONG_PTR userData = 0;
    LONG_PTR id = 0;
    std::vector<BYTE> extraBytes;
    RECT rect {}; // in the parent's client coordinates; screen coordinates for a top-level window
    UpdateRegion update;
    WindowState state = WindowState::Creating;

    bool isChild() const { return (style & WS_CHILD) != 0; }
    bool isTopLevel() const { return !isChild(); }
    LONG width() const { return rect.right - rect.left; }
    LONG height() const { return rect.bottom - rect.top; }
};

} // namespace velmora::platform

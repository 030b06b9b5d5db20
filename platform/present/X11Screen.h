// The device screen as one X11 window of the screen's size: the platform draws the status and soft-key strips
// into it, and a child window covers the main window region for the GL display (black until it draws). Mouse
// button 1 is the stylus; the keyboard gives the device's keys. Used by the presentation thread only.
#pragma once

#include "present/Canvas.h"
#include "present/DeviceInput.h"
#include "present/PresentationSurface.h"

#include <X11/Xlib.h>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace velmora::platform {

class X11Screen {
public:
    struct Events {
        bool exposed = false; // the strips must be drawn again
        bool closeRequested = false; // the user closed the window
    };

    // None when the display cannot be opened or offers no true-colour visual (the reason is printed).
    static std::unique_ptr<X11Screen> open(SIZE screen, const RECT& mainRegion);
    ~X11Screen();
    X11Screen(const X11Screen&) = delete;
    X11Screen& operator=(const X11Screen&) = delete;

    int descriptor() const { return ConnectionNumber(m_display); }
    // Events Xlib has read already wait in its queue, where poll does not see them.
    bool hasQueuedEvents() const { return XEventsQueued(m_display, QueuedAlready) > 0; }
    NativeSurface nativeSurface() const;

    void resize(SIZE screen);
    void placeMainRegion(const RECT& region);
    // Shows the area of the canvas (device-screen coordinates).
    void show(const Canvas& canvas, const RECT& area);
    // Handles every event that waits, routing input; then sends what was drawn.
    Events dispatch(DeviceInput& input);

private:
    X11Screen(Display* display, Window window, Window mainRegion, SIZE screen);
    void handleKey(const XKeyEvent& event, bool pressed, DeviceInput& input);
    unsigned long pixelOf(std::uint32_t colour) const;

    Display* m_display;
    Window m_window;
    Window m_mainRegion;
    Atom m_deleteWindow;
    GC m_gc;
    SIZE m_screen;
    // Keys whose press went to the windows as a key (the others typed a character only).
    std::set<unsigned> m_keysDown;
};

} // namespace velmora::platform

// The application object as the window host drives it.
#pragma once

#include <platform/types.h>

class IZanApplication {
public:
    // UI thread, before the first frame.
    virtual void init() = 0;
    // UI thread, after the last frame.
    virtual void shutdown() = 0;
    // UI thread, after the UI system's own services have stopped. The application may free itself here: the host
    // forgets it first and calls nothing of it afterwards.
    virtual void destroy() = 0;
    // Main thread: the main window gained (true) or lost the focus.
    virtual void setActive(bool active) = 0;
    // UI thread: fade-in, hold and fade-out times in milliseconds.
    virtual void flashOverlay(DWORD fadeIn, DWORD hold, DWORD fadeOut) = 0;

protected:
    virtual ~IZanApplication() = default;
};

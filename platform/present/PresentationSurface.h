// For the GL display of the main window: the native window it draws into on the X11 screen, and the way its frames
// reach screenshots (on the X11 screen and headless alike a screenshot is composed in memory, so the display hands
// over the pixels of a frame when one is wanted).
#pragma once

#include "platform/window.h"

#include <optional>
#include <string>

namespace velmora::platform {

enum class FramePixelFormat {
    Rgb565, // 16 bits per pixel, red in the high bits, in the machine's byte order
    Rgba8888, // bytes R, G, B, A (alpha ignored)
};

struct FrameImage {
    FramePixelFormat format = FramePixelFormat::Rgba8888;
    LONG width = 0;
    LONG height = 0;
    size_t stride = 0; // bytes from one row to the next
    bool bottomUp = false; // rows come bottom first, as GL reads them back
    const void* pixels = nullptr;
};

// The X11 window that covers the main window region: the display's name for a connection of its own, and the
// window's id.
struct NativeSurface {
    std::string displayName;
    unsigned long window = 0;
};

class VELMORA_PLATFORM_API PresentationSurface {
public:
    // None when the program runs headless or the window is not the main window. Waits briefly while the
    // presentation is still opening its X11 window.
    static std::optional<NativeSurface> nativeSurface(HWND window);

    // From attach to detach the main window region of a screenshot is the window's last handed frame, and a
    // screenshot waits for the next one; otherwise the region is black and the paint completes the screenshot.
    static void attach(HWND window);
    static void detach(HWND window);
    // A screenshot waits: the display should read the next frame back and hand it over.
    static bool frameWanted(HWND window);
    // Copies the frame; it is placed at the window's top-left corner and clipped to the window.
    static void submitFrame(HWND window, const FrameImage& frame);
};

} // namespace velmora::platform

/*
 * Opens its own connection to the X server, fetches a 1 x 1 image of the root window and converts
 * the pixel with the default visual's colour masks.
 */
#include "XScreenPixel.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace velmora::test {

namespace {

// A channel of the pixel value scaled to 8 bits, whatever the visual's depth.
std::uint32_t channelOf(unsigned long value, unsigned long mask)
{
    // Without this, an empty mask would reach the bit count, which is undefined for 0, and a
    // division by zero.
    if (mask == 0) return 0;
    int shift = __builtin_ctzl(mask);
    unsigned long maximum = mask >> shift;
    // With a 6-bit mask of 0x7E0 the shift is 5 and the maximum 63, so a channel of 63 gives 255
    // and one of 32 gives 129.
    return static_cast<std::uint32_t>(((value & mask) >> shift) * 255 / maximum);
}

} // namespace

std::uint32_t xScreenPixel(const std::string& displayName, int x, int y)
{
    Display* display = XOpenDisplay(displayName.c_str());
    if (display == nullptr) return 0;
    XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, 1, 1, AllPlanes, ZPixmap);
    std::uint32_t rgb = 0;
    if (image) {
        unsigned long value = XGetPixel(image, 0, 0);
        Visual* visual = DefaultVisual(display, DefaultScreen(display));
        rgb = channelOf(value, visual->red_mask) << 16 | channelOf(value, visual->green_mask) << 8
            | channelOf(value, visual->blue_mask);
        XDestroyImage(image);
    }
    XCloseDisplay(display);
    return rgb;
}

} // namespace velmora::test

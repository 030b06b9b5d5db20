/*
 * Opens a connection to the X server, builds a fixed-size window with a child window over the main
 * region, and turns X11 events into stylus and key input. A failed open gives null, which leaves
 * the caller headless. Drawing goes one way: show converts canvas pixels to the visual's format
 * and puts them into the outer window. Input goes the other way: dispatch empties the event queue
 * into DeviceInput and returns what the caller must do itself. The size kept by resize bounds
 * later calls of placeMainRegion, so a new screen size must be set first.
 */
#include "present/X11Screen.h"

#include "present/KeyboardMapping.h"
#include "window/KeyTranslation.h"

#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace velmora::platform {

namespace {

constexpr const char* s_title = "Velmora";
// Button1MotionMask reports motion only while button 1 is held, so a hovering mouse moves no
// stylus. The child window selects nothing, so presses over it reach the outer window in screen
// coordinates.
constexpr long s_eventMask
    = ExposureMask | ButtonPressMask | ButtonReleaseMask | Button1MotionMask | KeyPressMask | KeyReleaseMask;

// Errors of requests are reported, never fatal: the default handler would end the program.
int reportError(Display* display, XErrorEvent* error)
{
    // Xlib sends requests without waiting for replies, so an error can arrive long after the call
    // that caused it; the request code tells which kind it was.
    char text[128];
    XGetErrorText(display, error->error_code, text, sizeof text);
    std::fprintf(stderr, "velmora: X11 error: %s (request %d)\n", text, error->request_code);
    return 0;
}

struct ImageDeleter {
    void operator()(XImage* image) const { XDestroyImage(image); }
};

void fixSize(Display* display, Window window, SIZE screen)
{
    // Equal minimum and maximum sizes ask the window manager not to let the user resize the
    // window. Without memory for the hints the window merely lacks this limit.
    XSizeHints* hints = XAllocSizeHints();
    if (hints == nullptr) return;
    hints->flags = PMinSize | PMaxSize;
    hints->min_width = hints->max_width = screen.cx;
    hints->min_height = hints->max_height = screen.cy;
    XSetWMNormalHints(display, window, hints);
    XFree(hints);
}

// The main window region, kept inside the screen and at least one pixel big (X11 refuses empty windows).
RECT clampedRegion(const RECT& region, SIZE screen)
{
    // On a 240 by 320 screen, a region of (-5, 300, 250, 330) becomes (0, 300, 240, 320).
    RECT clamped { std::max<LONG>(region.left, 0), std::max<LONG>(region.top, 0), std::min(region.right, screen.cx),
        std::min(region.bottom, screen.cy) };
    // An empty region (0, 0, 0, 0) becomes (0, 0, 1, 1).
    if (clamped.right <= clamped.left) clamped.right = clamped.left + 1;
    if (clamped.bottom <= clamped.top) clamped.bottom = clamped.top + 1;
    return clamped;
}

int lowestBit(unsigned long mask)
{
    // A mask of 0xFF00 gives 8. The test for zero ends the loop for an empty mask, which gives 0.
    int shift = 0;
    while (mask != 0 && (mask & 1ul) == 0) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

// The channel (0 to 255) scaled into the bits of the mask.
unsigned long channelBits(unsigned channel, unsigned long mask)
{
    // Adding 127 rounds to the nearest step. With mask 0xF800 the shift is 11 and the maximum 31,
    // so channel 128 gives 4095 / 255 = 16, and 16 << 11 is 0x8000.
    int shift = lowestBit(mask);
    unsigned long maximum = mask >> shift;
    return ((channel * maximum + 127) / 255) << shift;
}

} // namespace

std::unique_ptr<X11Screen> X11Screen::open(SIZE screen, const RECT& mainRegion)
{
    // The handler holds for the whole process, so errors on other X11 connections are reported
    // through it too.
    XSetErrorHandler(reportError);
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        const char* name = std::getenv("DISPLAY");
        std::fprintf(
            stderr, "velmora: cannot open the display \"%s\"; the device screen runs headless\n", name ? name : "");
        return nullptr;
    }
    // pixelOf builds pixels from the visual's colour masks, which works only for TrueColor. No
    // X11Screen owns the connection yet, so this way out closes it itself.
    Visual* visual = DefaultVisual(display, DefaultScreen(display));
    if (visual->c_class != TrueColor) {
        std::fprintf(stderr, "velmora: the display has no true-colour visual; the device screen runs headless\n");
        XCloseDisplay(display);
        return nullptr;
    }
    // The platform keeps X11's repeated presses of a held key but not the releases in between.
    XkbSetDetectableAutoRepeat(display, True, nullptr);
    unsigned long black = BlackPixel(display, DefaultScreen(display));
    Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, static_cast<unsigned>(screen.cx),
        static_cast<unsigned>(screen.cy), 0, black, black);
    XStoreName(display, window, s_title);
    XClassHint classHint { const_cast<char*>("velmora"), const_cast<char*>("Velmora") };
    XSetClassHint(display, window, &classHint);
    fixSize(display, window, screen);
    XSelectInput(display, window, s_eventMask);
    RECT region = clampedRegion(mainRegion, screen);
    // The child's position is relative to the outer window, so device-screen coordinates can be
    // used as they are.
    Window child = XCreateSimpleWindow(display, window, region.left, region.top,
        static_cast<unsigned>(region.right - region.left), static_cast<unsigned>(region.bottom - region.top), 0, black,
        black);
    // A mapped child stays invisible until its parent is mapped, so this order makes both appear
    // together.
    XMapWindow(display, child);
    XMapWindow(display, window);
    XFlush(display);
    return std::unique_ptr<X11Screen>(new X11Screen(display, window, child, screen));
}

X11Screen::X11Screen(Display* display, Window window, Window mainRegion, SIZE screen)
    : m_display(display)
    , m_window(window)
    , m_mainRegion(mainRegion)
    , m_deleteWindow(XInternAtom(display, "WM_DELETE_WINDOW", False))
    , m_gc(XCreateGC(display, window, 0, nullptr))
    , m_screen(screen)
{
    // With this protocol set, the window manager sends a ClientMessage when the user closes the
    // window, instead of cutting the connection. dispatch recognises it by the atom.
    XSetWMProtocols(m_display, m_window, &m_deleteWindow, 1);
}

X11Screen::~X11Screen()
{
    // The connection must go last, as the other two calls send requests over it. Destroying the
    // outer window destroys the child as well.
    XFreeGC(m_display, m_gc);
    XDestroyWindow(m_display, m_window);
    XCloseDisplay(m_display);
}

NativeSurface X11Screen::nativeSurface() const
{
    // A window id is valid on every connection to the same X server, so the display name and the
    // id are enough to draw there from another connection.
    return NativeSurface { DisplayString(m_display), m_mainRegion };
}

void X11Screen::resize(SIZE screen)
{
    // The hints change before the size, because the window manager may hold the window to the old
    // fixed size. The child keeps its place until placeMainRegion is called.
    m_screen = screen;
    fixSize(m_display, m_window, screen);
    XResizeWindow(m_display, m_window, static_cast<unsigned>(screen.cx), static_cast<unsigned>(screen.cy));
    XFlush(m_display);
}

void X11Screen::placeMainRegion(const RECT& region)
{
    RECT clamped = clampedRegion(region, m_screen);
    XMoveResizeWindow(m_display, m_mainRegion, clamped.left, clamped.top,
        static_cast<unsigned>(clamped.right - clamped.left), static_cast<unsigned>(clamped.bottom - clamped.top));
    XFlush(m_display);
}

unsigned long X11Screen::pixelOf(std::uint32_t colour) const
{
    // The colour is read as 0xRRGGBB and its top byte is ignored. With masks 0xFF0000, 0xFF00 and
    // 0xFF the result equals those 24 bits.
    Visual* visual = DefaultVisual(m_display, DefaultScreen(m_display));
    return channelBits((colour >> 16) & 0xFFu, visual->red_mask)
        | channelBits((colour >> 8) & 0xFFu, visual->green_mask) | channelBits(colour & 0xFFu, visual->blue_mask);
}

void X11Screen::show(const Canvas& canvas, const RECT& area)
{
    RECT clipped = canvas.clip(area);
    unsigned width = static_cast<unsigned>(clipped.right - clipped.left);
    unsigned height = static_cast<unsigned>(clipped.bottom - clipped.top);
    if (width == 0 || height == 0) return;
    int screen = DefaultScreen(m_display);
    // The image is created without data, since Xlib works out bytes_per_line from the width and
    // the 32-bit row padding, and the allocation needs that number.
    std::unique_ptr<XImage, ImageDeleter> image(XCreateImage(m_display, DefaultVisual(m_display, screen),
        static_cast<unsigned>(DefaultDepth(m_display, screen)), ZPixmap, 0, nullptr, width, height, 32, 0));
    if (!image) return;
    // XDestroyImage frees the data with free().
    image->data = static_cast<char*>(std::malloc(static_cast<size_t>(image->bytes_per_line) * height));
    if (image->data == nullptr) return;
    for (unsigned y = 0; y < height; ++y) {
        const std::uint32_t* source = canvas.row(clipped.top + static_cast<LONG>(y)) + clipped.left;
        for (unsigned x = 0; x < width; ++x)
            XPutPixel(image.get(), static_cast<int>(x), static_cast<int>(y), pixelOf(source[x]));
    }
    // The canvas and the window share coordinates. A graphics context clips by child windows by
    // default, so an area reaching over the main region does not paint over the GL output.
    XPutImage(m_display, m_window, m_gc, image.get(), 0, 0, clipped.left, clipped.top, width, height);
    XFlush(m_display);
}

X11Screen::Events X11Screen::dispatch(DeviceInput& input)
{
    Events events;
    // XPending also reads what has arrived on the connection, and its count guarantees that
    // XNextEvent does not block.
    while (XPending(m_display) > 0) {
        XEvent event;
        XNextEvent(m_display, &event);
        switch (event.type) {
        case Expose:
            if (event.xexpose.window == m_window) events.exposed = true;
            break;
        case ButtonPress:
            // Other buttons, including the wheel, which X11 reports as buttons 4 and 5, are
            // ignored.
            if (event.xbutton.button == Button1) input.stylusDown(POINT { event.xbutton.x, event.xbutton.y });
            break;
        case MotionNotify:
            input.stylusMove(POINT { event.xmotion.x, event.xmotion.y });
            break;
        case ButtonRelease:
            if (event.xbutton.button == Button1) input.stylusUp(POINT { event.xbutton.x, event.xbutton.y });
            break;
        case KeyPress:
        case KeyRelease:
            handleKey(event.xkey, event.type == KeyPress, input);
            break;
        case ClientMessage:
            if (static_cast<Atom>(event.xclient.data.l[0]) == m_deleteWindow) events.closeRequested = true;
            break;
        default:
            break;
        }
    }
    XFlush(m_display);
    return events;
}

// A key the device has goes to the windows as a key, and TranslateMessage makes its character. A character that
// translation would not give (a symbol typed with Shift, a letter of another alphabet) is typed as a character
// only, so a window never gets it twice.
void X11Screen::handleKey(const XKeyEvent& event, bool pressed, DeviceInput& input)
{
    XKeyEvent copy = event;
    // Index 0 is the key's symbol without modifiers, so Shift does not change which device key is
    // found.
    unsigned long unshifted = XLookupKeysym(&copy, 0);
    std::optional<UINT> virtualKey = KeyboardMapping::virtualKeyOfKeysym(unshifted);
    if (!pressed) {
        // Only a press that was sent as a key gets a release. The set is indexed by keycode, which
        // stays the same if Shift changes while the key is held.
        if (virtualKey && m_keysDown.erase(event.keycode) > 0) input.keyUp(*virtualKey);
        return;
    }
    KeySym typedSymbol = NoSymbol;
    char bytes[8];
    XLookupString(&copy, bytes, sizeof bytes, &typedSymbol, nullptr);
    std::optional<char32_t> typed = KeyboardMapping::characterOfKeysym(typedSymbol);
    bool shift = (event.state & ShiftMask) != 0;
    std::optional<wchar_t> translated
        = virtualKey ? KeyTranslation::character(*virtualKey, shift) : std::optional<wchar_t>();
    // A key that types no character goes as a key. Otherwise the translation must match what X11
    // typed: if the key translates to '1' but X11 typed '!', only the character '!' is sent.
    bool viaKey = virtualKey && (!typed || (translated && static_cast<char32_t>(*translated) == *typed));
    if (viaKey) {
        // Repeated presses of a held key insert the same keycode again, so the single release
        // still finds one entry.
        m_keysDown.insert(event.keycode);
        input.keyDown(*virtualKey);
        return;
    }
    if (!typed) return;
    for (wchar_t unit : KeyboardMapping::codeUnits(*typed))
        input.character(unit);
}

} // namespace velmora::platform

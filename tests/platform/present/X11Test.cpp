// The device screen as an X11 window, under a private Xvfb server of depth 16 and of depth 24.
#include "PngImage.h"
#include "PresentationFixture.h"
#include "XvfbServer.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

// Last: Xlib defines macros (None, Bool) that clash with names in the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace velmora::test {
namespace {

// unique_ptr calls its deleter for a non-null pointer only, so XCloseDisplay is not reached when
// opening the display failed.
struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayHandle = std::unique_ptr<Display, DisplayCloser>;

// Xlib's default handler ends the process on a protocol error. A window can vanish between being
// listed and being queried, and with this handler such a query just reports failure to its caller.
int ignoreErrors(Display*, XErrorEvent*)
{
    return 0;
}

// Gives an empty string for a window without a name. The name is copied first because Xlib's
// buffer has to be released with XFree.
std::string windowName(Display* display, Window window)
{
    char* name = nullptr;
    if (!XFetchName(display, window, &name) || name == nullptr) return {};
    std::string result = name;
    XFree(name);
    return result;
}

// Direct children only, not the whole tree. A failed query and a window without children both give
// an empty list; in the second case Xlib may leave the pointer null, hence the check before XFree.
std::vector<Window> childrenOf(Display* display, Window window)
{
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    std::vector<Window> result;
    if (!XQueryTree(display, window, &root, &parent, &children, &count)) return result;
    result.assign(children, children + count);
    if (children) XFree(children);
    return result;
}

// The device window among the top-level windows, once it is mapped.
Window findDeviceWindow(Display* display)
{
    // Up to 500 tries with 20 ms between them, so about ten seconds before it gives up.
    for (int attempt = 0; attempt < 500; ++attempt) {
        for (Window window : childrenOf(display, DefaultRootWindow(display))) {
            XWindowAttributes attributes {};
            // IsViewable means that the window and its ancestors are mapped, which XGetImage needs
            // later. Looking at the root's direct children is enough, since the tests start no
            // window manager that could put a frame around the window.
            if (windowName(display, window) == "Velmora" && XGetWindowAttributes(display, window, &attributes)
                && attributes.map_state == IsViewable)
                return window;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return 0;
}

// The value is in the window's own pixel format and differs between depth 16 and 24. Compare it
// with a value from the same display, such as BlackPixel, and not with a colour from a PngImage.
unsigned long pixelAt(Display* display, Window window, int x, int y)
{
    XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) return ~0ul;
    unsigned long pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return pixel;
}

// Coordinates are relative to the given window. The event goes into Xlib's output buffer, so the
// caller has to flush after the last one.
void sendButton(Display* display, Window window, int type, int x, int y)
{
    XEvent event {};
    event.xbutton.type = type;
    event.xbutton.display = display;
    event.xbutton.window = window;
    event.xbutton.root = DefaultRootWindow(display);
    event.xbutton.x = x;
    event.xbutton.y = y;
    event.xbutton.button = Button1;
    // X reports the button state from just before the event: nothing held at a press, button 1
    // held at its release.
    event.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
    event.xbutton.same_screen = True;
    XSendEvent(display, window, True, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &event);
}

// Events carry key codes, not symbols, so the symbol is translated through the server's current
// key map. The state stays zero, meaning that no modifier is held. As with sendButton, the caller
// flushes.
void sendKey(Display* display, Window window, int type, KeySym symbol)
{
    XEvent event {};
    event.xkey.type = type;
    event.xkey.display = display;
    event.xkey.window = window;
    event.xkey.root = DefaultRootWindow(display);
    event.xkey.keycode = XKeysymToKeycode(display, symbol);
    event.xkey.same_screen = True;
    XSendEvent(display, window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &event);
}

// Runs each test once for each screen depth, which is the parameter. The server has to be up
// before DISPLAY is set, and DISPLAY has to be set before a test body starts its main program.
class X11Test : public PresentationFixture, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        // Comes first because it removes DISPLAY, which is set again below for the private server.
        PresentationFixture::SetUp();
        // A skip or a fatal failure here leaves out the test body, but TearDown still runs;
        // resetting members that are still null does no harm.
        if (XvfbServer::program().empty()) GTEST_SKIP() << "Xvfb is not installed (apt-get install xvfb)";
        m_server = std::make_unique<XvfbServer>(GetParam());
        ASSERT_FALSE(m_server->display().empty()) << "the private X server did not start";
        setenv("DISPLAY", m_server->display().c_str(), 1);
        m_display.reset(XOpenDisplay(m_server->display().c_str()));
        ASSERT_TRUE(m_display);
        XSetErrorHandler(ignoreErrors);
    }

    void TearDown() override
    {
        // Clients go before the server. If the server ended first, Xlib would meet a broken
        // connection in m_display and end the whole test process.
        m_program.reset();
        m_display.reset();
        m_server.reset();
        unsetenv("DISPLAY");
    }

    // The order of declaration matters as well: members are destroyed in reverse, which gives the
    // same program, display, server order as TearDown.
    std::unique_ptr<XvfbServer> m_server;
    DisplayHandle m_display;
    std::unique_ptr<ChildProgram> m_program;
};

TEST_P(X11Test, ShowsTheDeviceScreenAsOneWindow)
{
    m_program = startWithSoftKeys("Back", "Settings", "", { "--surface", "yes" });
    // startWithSoftKeys has read the output through "ready", so the next line is the one about the
    // surface. It is compared further down, once the child window's id is known.
    std::optional<std::string> surface = m_program->nextLine();
    Display* display = m_display.get();
    Window window = findDeviceWindow(display);
    ASSERT_NE(window, 0u) << "no device window appeared";
    XWindowAttributes attributes {};
    ASSERT_TRUE(XGetWindowAttributes(display, window, &attributes));
    EXPECT_EQ(attributes.width, 480);
    EXPECT_EQ(attributes.height, 800);
    EXPECT_EQ(attributes.depth, GetParam());
    // The main window region is a child window of its own, for the GL display.
    std::vector<Window> children = childrenOf(display, window);
    ASSERT_EQ(children.size(), 1u);
    XWindowAttributes region {};
    ASSERT_TRUE(XGetWindowAttributes(display, children[0], &region));
    EXPECT_EQ(region.x, 0);
    // The region starts below the 52 rows of the status strip and ends at 52 + 696 = 748, which
    // leaves 52 rows for the soft keys.
    EXPECT_EQ(region.y, 52);
    EXPECT_EQ(region.width, 480);
    EXPECT_EQ(region.height, 696);
    // That child is what the GL display is given to draw into.
    EXPECT_EQ(surface, "SURFACE " + m_server->display() + " " + std::to_string(children[0]));

    std::filesystem::path file = m_device.root() / "x11.png";
    std::string out;
    ASSERT_EQ(tool({ "screenshot", file.string() }, &out), 0) << out;
    std::optional<PngImage> image = PngImage::read(file);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 480);
    EXPECT_EQ(image->pixel(240, 400), 0u);
    EXPECT_NE(image->pixel(2, 798), 0u);
    EXPECT_GT(image->brightest(0, 749, 240, 800), 0xC0);
    // The X11 window shows the same strips.
    unsigned long black = BlackPixel(display, DefaultScreen(display));
    EXPECT_NE(pixelAt(display, window, 2, 798), black);
    EXPECT_EQ(pixelAt(display, window, 240, 400), black);
}

TEST_P(X11Test, StylusAndKeysReachTheMainWindow)
{
    m_program = startMainProgram();
    Display* display = m_display.get();
    Window window = findDeviceWindow(display);
    ASSERT_NE(window, 0u);
    // The main window counts rows from below the status strip, so 300 on the device window arrives
    // as 300 - 52 = 248, and 301 as 249.
    sendButton(display, window, ButtonPress, 100, 300);
    sendButton(display, window, ButtonRelease, 100, 300);
    // One pixel off the first click on purpose: a small shift must still count as a double click,
    // which replaces the second WM_LBUTTONDOWN.
    sendButton(display, window, ButtonPress, 101, 301);
    sendButton(display, window, ButtonRelease, 101, 301);
    // Without the flush the events could stay in this process's buffer while the next line waits
    // for their effect.
    XFlush(display);
    std::optional<std::vector<std::string>> clicks = m_program->linesThrough("WM_LBUTTONDBLCLK 101 249");
    ASSERT_TRUE(clicks);
    EXPECT_EQ(*clicks,
        (std::vector<std::string> { "WM_LBUTTONDOWN 100 248", "WM_LBUTTONUP 100 248", "WM_LBUTTONDBLCLK 101 249" }));
    // Reads the last button-up away, so that the exact comparison of the key lines below starts
    // clean.
    ASSERT_TRUE(m_program->linesThrough("WM_LBUTTONUP 101 249"));

    sendKey(display, window, KeyPress, XK_Return);
    sendKey(display, window, KeyRelease, XK_Return);
    sendKey(display, window, KeyPress, XK_F2);
    sendKey(display, window, KeyRelease, XK_F2);
    XFlush(display);
    std::optional<std::vector<std::string>> keys = m_program->linesThrough("WM_KEYUP 113");
    ASSERT_TRUE(keys);
    // Return also yields a character message, while F2 yields just its key messages.
    EXPECT_EQ(*keys,
        (std::vector<std::string> { "WM_KEYDOWN 13", "WM_CHAR 13", "WM_KEYUP 13", "WM_KEYDOWN 113", "WM_KEYUP 113" }));
}

TEST_P(X11Test, RotatingResizesTheWindow)
{
    m_program = startWithSoftKeys("Back", "Settings");
    Display* display = m_display.get();
    Window window = findDeviceWindow(display);
    ASSERT_NE(window, 0u);
    ASSERT_EQ(tool({ "rotate", "landscape" }), 0);
    // Waiting for the new layout keeps the size from being read too early. The window id found
    // before the turn must stay valid, so the window is resized and not replaced.
    ASSERT_TRUE(m_program->linesThrough("RELAYOUT 800 480"));
    XWindowAttributes attributes {};
    ASSERT_TRUE(XGetWindowAttributes(display, window, &attributes));
    EXPECT_EQ(attributes.width, 800);
    EXPECT_EQ(attributes.height, 480);
}

// The names end in Depth16 and Depth24 in place of a bare index; gtest accepts letters, digits and
// underscores here.
INSTANTIATE_TEST_SUITE_P(Depths, X11Test, ::testing::Values(16, 24),
    [](const ::testing::TestParamInfo<int>& info) { return "Depth" + std::to_string(info.param); });

} // namespace
} // namespace velmora::test

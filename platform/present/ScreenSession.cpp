/*
 * Joins the parts of the device screen for the presentation thread: the tool's socket, the
 * optional X11 window, the input router and the strip painter. addDescriptors and timeout supply
 * what a poll needs, handle serves what it found, and update takes in a new state of the main
 * window. Most requests are answered on the spot, but a screenshot is queued until the main window
 * has drawn again, is hidden or runs out of time. completeScreenshots decides that, both when a
 * screenshot is requested and at the end of update.
 */
#include "present/ScreenSession.h"

#include "platform/menubar.h"
#include "platform/time.h"
#include "platform/utf.h"
#include "present/PngWriter.h"

#include <cstdlib>

namespace velmora::platform {

namespace {

bool sameRect(const RECT& first, const RECT& second)
{
    return first.left == second.left && first.top == second.top && first.right == second.right
        && first.bottom == second.bottom;
}

bool hasDisplay()
{
    // An empty DISPLAY counts as unset.
    const char* display = std::getenv("DISPLAY");
    return display != nullptr && *display != '\0';
}

SYSTEMTIME localTime()
{
    SYSTEMTIME now {};
    GetLocalTime(&now);
    return now;
}

const char* stateName(const MenuBarButton& button)
{
    if (button.state & TBSTATE_HIDDEN) return "hidden";
    return button.pressable() ? "enabled" : "grey";
}

} // namespace

ScreenSession::ScreenSession(
    Presentation& presentation, const WindowSnapshot& main, const std::filesystem::path& runtimeFolder)
    : m_presentation(presentation)
    , m_main(main)
    , m_layout(ScreenLayout::of(screenSize()))
    , m_server(runtimeFolder, *this)
{
    m_input.setMainWindow(m_main.handle);
    // If no X11 screen results, m_x11 stays empty and the session goes on in memory, as it does
    // without a display.
    if (hasDisplay()) m_x11 = X11Screen::open(m_layout.screen, m_main.screenRect);
    showStrips();
}

std::optional<NativeSurface> ScreenSession::nativeSurface() const
{
    if (!m_x11) return std::nullopt;
    return m_x11->nativeSurface();
}

void ScreenSession::takeScreenSize()
{
    SIZE size = screenSize();
    // Also reached from a ScreenChanged request, so an unchanged size must cost no resize or
    // repaint.
    if (size.cx == m_layout.screen.cx && size.cy == m_layout.screen.cy) return;
    m_layout = ScreenLayout::of(size);
    if (m_x11) m_x11->resize(size);
    showStrips();
}

void ScreenSession::update(const WindowSnapshot& main, bool menuChanged)
{
    // Compared before m_main is overwritten, as the old rectangle is lost after that.
    bool moved = !sameRect(main.screenRect, m_main.screenRect);
    m_main = main;
    m_input.setMainWindow(m_main.handle);
    takeScreenSize();
    if (m_x11 && moved) m_x11->placeMainRegion(m_main.screenRect);
    if (menuChanged || localTime().wMinute != m_shownMinute) showStrips();
    completeScreenshots();
}

void ScreenSession::addDescriptors(std::vector<pollfd>& descriptors) const
{
    m_server.addDescriptors(descriptors);
    if (m_x11) descriptors.push_back(pollfd { m_x11->descriptor(), POLLIN, 0 });
}

// Gives poll its wait in milliseconds: -1 for no limit, 0 for work already at hand, else the
// nearer of the clock's next minute and the first screenshot deadline.
int ScreenSession::timeout() const
{
    using std::chrono::duration_cast;
    using std::chrono::milliseconds;
    long long wait = -1;
    // Queued events have already been read from the connection, so poll would not report them and
    // could sleep over them.
    if (m_x11 && m_x11->hasQueuedEvents()) return 0;
    if (m_x11) {
        // Wake for the clock's next minute.
        SYSTEMTIME now = localTime();
        // At 42.300 seconds this gives 18000 - 300 + 5 = 17705 ms; the extra 5 put the wake just
        // past the change of minute.
        wait = (60 - now.wSecond) * 1000LL - now.wMilliseconds + 5;
    }
    Clock::time_point now = Clock::now();
    for (const PendingScreenshot& screenshot : m_screenshots) {
        // The cast drops fractions, so 0.4 ms left would become 0 and make the loop spin; adding 1
        // avoids that. A deadline 3 ms past gives -2, raised to 0, since a negative wait would
        // mean no limit.
        long long left = std::max<long long>(duration_cast<milliseconds>(screenshot.deadline - now).count() + 1, 0);
        wait = wait < 0 ? left : std::min(wait, left);
    }
    return static_cast<int>(wait);
}

void ScreenSession::handle(const std::vector<pollfd>& descriptors)
{
    m_server.handle(descriptors);
    if (!m_x11) return;
    // Runs whatever poll reported for the X11 descriptor, because events may be waiting in the
    // queue alone.
    X11Screen::Events events = m_x11->dispatch(m_input);
    if (events.exposed) showStrips();
    // Posted rather than sent, so this thread does not wait for the main window to handle it.
    if (events.closeRequested) PostMessageW(m_main.handle, WM_CLOSE, 0, 0);
}

void ScreenSession::request(int connection, const PresentRequest& request, FileDescriptor attached)
{
    PresentReply reply;
    switch (request.kind) {
    case PresentRequestKind::Screenshot:
        // No reply here: the connection is answered when the screenshot is completed, or at once
        // if no output came with it.
        requestScreenshot(connection, std::move(attached));
        return;
    case PresentRequestKind::SoftKeys:
        m_server.reply(connection, reply, softKeysText());
        return;
    case PresentRequestKind::ScreenChanged:
        takeScreenSize();
        reply.width = m_layout.screen.cx;
        reply.height = m_layout.screen.cy;
        m_server.reply(connection, reply);
        return;
    default:
        reply.error = routeInput(request) ? ERROR_SUCCESS : ERROR_INVALID_PARAMETER;
        m_server.reply(connection, reply);
        return;
    }
}

bool ScreenSession::routeInput(const PresentRequest& request)
{
    POINT point { request.x, request.y };
    // The range of virtual key codes; 0 and 0xFF are refused and never reach the router.
    bool isKey = request.value >= 1 && request.value <= 0xFE;
    switch (request.kind) {
    case PresentRequestKind::StylusDown:
        m_input.stylusDown(point);
        return true;
    case PresentRequestKind::StylusMove:
        m_input.stylusMove(point);
        return true;
    case PresentRequestKind::StylusUp:
        m_input.stylusUp(point);
        return true;
    case PresentRequestKind::KeyDown:
        if (isKey) m_input.keyDown(request.value);
        return isKey;
    case PresentRequestKind::KeyUp:
        if (isKey) m_input.keyUp(request.value);
        return isKey;
    case PresentRequestKind::Character:
        // One UTF-16 unit per request: 0xFFFF passes and 0x10000 is refused.
        if (request.value <= 0xFFFF) m_input.character(static_cast<wchar_t>(request.value));
        return request.value <= 0xFFFF;
    default:
        return false;
    }
}

void ScreenSession::closed(int connection)
{
    // Nobody is left to answer, so the connection's screenshots go, and the new count lets the
    // display stop handing over frames for them.
    std::erase_if(m_screenshots,
        [connection](const PendingScreenshot& screenshot) { return screenshot.connection == connection; });
    m_presentation.setScreenshotsWaiting(m_screenshots.size());
}

std::string ScreenSession::softKeysText() const
{
    std::optional<MenuBarSnapshot> bar = deviceMenuBar();
    std::string text;
    if (!bar) return text;
    // One line per button, such as "enabled", a tab and the label. Hidden buttons are listed too,
    // so positions match the menu bar; without a bar the text is empty and the reply still a
    // success.
    for (const MenuBarButton& button : bar->buttons)
        text += std::string(stateName(button)) + "\t" + toUtf8(button.text) + "\n";
    return text;
}

void ScreenSession::requestScreenshot(int connection, FileDescriptor output)
{
    if (!output.valid()) {
        PresentReply reply;
        reply.error = ERROR_INVALID_PARAMETER;
        m_server.reply(connection, reply);
        return;
    }
    // The progress is noted before the repaint is asked for, so the paint or frame that follows
    // counts as newer. Taken afterwards, it could already include that paint, and the screenshot
    // would wait for another.
    m_screenshots.push_back(PendingScreenshot {
        connection, std::move(output), Clock::now() + s_screenshotWait, m_presentation.progress() });
    m_presentation.setScreenshotsWaiting(m_screenshots.size());
    // An idle main window draws one frame for it.
    InvalidateRect(m_main.handle, nullptr, FALSE);
    // With a hidden main window no paint will come, and the screenshot is completed right here.
    completeScreenshots();
}

void ScreenSession::completeScreenshots()
{
    if (m_screenshots.empty()) return;
    Presentation::Progress now = m_presentation.progress();
    Clock::time_point time = Clock::now();
    // Taken out of the list first: a reply that fails closes its connection, which changes the list.
    std::vector<PendingScreenshot> ready;
    std::vector<PendingScreenshot> late;
    for (auto entry = m_screenshots.begin(); entry != m_screenshots.end();) {
        // Counters are compared, not flags, so several screenshots can wait from different
        // starting points: one that saw frame 7 is ready at 8. While a GL display is attached its
        // frames decide, as a paint alone brings no new pixels from it.
        bool drawn = now.attached ? now.frames > entry->seen.frames : now.paints > entry->seen.paints;
        // A hidden main window paints nothing: the screen shows what it shows without it.
        if (drawn || !m_main.visible) {
            // Being drawn is tested before the deadline, so a frame that came late but before this
            // check still gives a picture.
            ready.push_back(std::move(*entry));
        } else if (time >= entry->deadline) {
            late.push_back(std::move(*entry));
        } else {
            ++entry;
            continue;
        }
        entry = m_screenshots.erase(entry);
    }
    m_presentation.setScreenshotsWaiting(m_screenshots.size());
    for (PendingScreenshot& screenshot : ready)
        writeScreenshot(screenshot);
    for (const PendingScreenshot& screenshot : late) {
        PresentReply reply;
        reply.error = ERROR_TIMEOUT;
        m_server.reply(screenshot.connection, reply);
    }
}

void ScreenSession::writeScreenshot(PendingScreenshot& screenshot)
{
    Canvas canvas = compose(true);
    PresentReply reply;
    reply.error = PngWriter::write(canvas, screenshot.output.get());
    reply.width = canvas.width();
    reply.height = canvas.height();
    // Closed before the reply, so this side has let go of the output by the time the tool hears of
    // the result.
    screenshot.output.reset();
    m_server.reply(screenshot.connection, reply);
}

Canvas ScreenSession::compose(bool withFrame)
{
    Canvas canvas(m_layout.screen);
    SYSTEMTIME now = localTime();
    m_shownMinute = now.wMinute;
    m_painter.paintStatusStrip(canvas, m_layout, now);
    m_painter.paintSoftKeyStrip(canvas, m_layout, deviceMenuBar());
    // The strips for the X11 window need no frame; a screenshot does, and a hidden main window
    // leaves its region without one.
    if (withFrame && m_main.visible) m_presentation.drawFrame(canvas, m_main.screenRect);
    return canvas;
}

void ScreenSession::showStrips()
{
    if (!m_x11) return;
    Canvas canvas = compose(false);
    // Just the two strips are copied to the window, which leaves the main window's region to
    // whoever draws there.
    m_x11->show(canvas, m_layout.statusStrip);
    m_x11->show(canvas, m_layout.softKeyStrip);
}

} // namespace velmora::platform

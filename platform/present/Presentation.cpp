/*
 * Runs the thread that shows the main window on the device screen and passes state between it and
 * the threads of the program. The first main window starts the thread; each round it takes in what
 * has arrived, creates, replaces or drops the ScreenSession to match the current main window, and
 * then sleeps in poll. Other threads leave window, paint, menu and frame changes in members
 * guarded by m_mutex and wake it through an eventfd. In the other direction, setNativeSurface
 * publishes the session's surface to callers waiting in nativeSurface.
 */
#include "present/Presentation.h"

#include "platform/device.h"
#include "platform/menubar.h"
#include "present/MainWindow.h"
#include "present/ScreenSession.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace velmora::platform {

namespace {

constexpr std::chrono::seconds s_surfaceWait { 2 };
constexpr LONG s_largestFrameSide = 16384;

void menuBarChangedHook()
{
    Presentation::instance().menuBarChanged();
}

void stopAtExit()
{
    Presentation::instance().stopForExit();
}

// Every process of the platform watches for its first main window.
struct Installation {
    // Runs during static initialization and creates the Presentation, but no thread yet.
    Installation() { WindowSystem::setObserver(&Presentation::instance()); }
};
const Installation s_installation;

std::uint32_t pixelOf(const FrameImage& frame, const unsigned char* row, LONG x)
{
    if (frame.format == FramePixelFormat::Rgb565) {
        // Copied with memcpy because a row need not be aligned for 16-bit reads.
        std::uint16_t value;
        std::memcpy(&value, row + 2 * x, sizeof value);
        std::uint32_t red = (value >> 11) & 0x1Fu;
        std::uint32_t green = (value >> 5) & 0x3Fu;
        std::uint32_t blue = value & 0x1Fu;
        // Scales each channel to 0..255 with rounding: red 31 gives 255, and red 16 gives (4080 +
        // 15) / 31 = 132.
        return ((red * 255 + 15) / 31) << 16 | ((green * 255 + 31) / 63) << 8 | ((blue * 255 + 15) / 31);
    }
    // The bytes are in the order red, green, blue; the fourth is ignored.
    const unsigned char* pixel = row + 4 * x;
    return std::uint32_t { pixel[0] } << 16 | std::uint32_t { pixel[1] } << 8 | pixel[2];
}

bool isValidFrame(const FrameImage& frame)
{
    size_t bytesPerPixel = frame.format == FramePixelFormat::Rgb565 ? 2 : 4;
    // The stride must cover a full row, since submitFrame steps by it: a 565 frame 800 pixels wide
    // needs at least 1600 bytes.
    return frame.pixels != nullptr && frame.width > 0 && frame.height > 0 && frame.width <= s_largestFrameSide
        && frame.height <= s_largestFrameSide && frame.stride >= static_cast<size_t>(frame.width) * bytesPerPixel;
}

} // namespace

Presentation& Presentation::instance()
{
    // Never destroyed: the presentation thread may still run while the process exits.
    static Presentation* s_instance = new Presentation();
    return *s_instance;
}

void Presentation::windowsChanged()
{
    {
        std::lock_guard held(m_mutex);
        if (m_started) {
            wake();
            return;
        }
    }
    // The search runs without the mutex. Two threads may both get here, so startOnce checks
    // m_started again under the lock.
    if (MainWindow::find()) startOnce();
}

void Presentation::windowPainted(HWND window)
{
    std::lock_guard held(m_mutex);
    // m_mainWindow is null while no session exists, so a null window has to be refused separately.
    if (window != m_mainWindow || window == nullptr) return;
    ++m_progress.paints;
    wake();
}

void Presentation::menuBarChanged()
{
    std::lock_guard held(m_mutex);
    m_menuChanged = true;
    wake();
}

// Callers hold m_mutex. Before the thread starts there is no eventfd and nothing is signalled, but
// the state they set stays for its first round.
void Presentation::wake()
{
    if (!m_wake.valid()) return;
    std::uint64_t one = 1;
    ssize_t written = write(m_wake.get(), &one, sizeof one);
    (void)written; // a counter that is already full wakes the thread as well
}

void Presentation::startOnce()
{
    std::lock_guard held(m_mutex);
    if (m_started) return;
    m_wake = FileDescriptor(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    // m_started is still false here, so the next window change tries again.
    if (!m_wake.valid()) return;
    m_started = true;
    setMenuBarChangeListener(menuBarChangedHook);
    m_thread = std::thread(&Presentation::run, this);
    // Registered after everything the thread uses exists, so it runs before any of that is torn down.
    std::atexit(stopAtExit);
}

void Presentation::stopForExit()
{
    {
        std::lock_guard held(m_mutex);
        m_exiting = true;
        wake();
    }
    // The lock is released by now; joining with it held would deadlock, as the thread needs it in
    // takeArrived.
    if (!m_thread.joinable()) return;
    // When the presentation thread itself called exit, it cannot join itself.
    if (m_thread.get_id() == std::this_thread::get_id()) {
        m_thread.detach();
        return;
    }
    m_thread.join();
}

Presentation::Arrived Presentation::takeArrived()
{
    std::lock_guard held(m_mutex);
    Arrived arrived { m_exiting, m_menuChanged };
    // Cleared under the same lock as the read, so a change that comes later is kept for the next
    // round.
    m_menuChanged = false;
    return arrived;
}

void Presentation::run()
{
    std::unique_ptr<ScreenSession> session;
    std::filesystem::path folder = runtimeFolder().value_or(std::filesystem::path());
    for (;;) {
        // State is taken before the poll. A change arriving after this point leaves the eventfd
        // readable, so the poll returns at once and nothing is slept through.
        Arrived arrived = takeArrived();
        if (arrived.exiting) break;
        std::optional<WindowSnapshot> main = MainWindow::find();
        // A new main window in place of the old one gets a screen of its own.
        if (session && (!main || main->handle != session->mainWindow())) {
            session.reset();
            setNativeSurface(nullptr, std::nullopt);
        }
        if (main && !session) {
            session = std::make_unique<ScreenSession>(*this, *main, folder);
            setNativeSurface(main->handle, session->nativeSurface());
        }
        if (session) session->update(*main, arrived.menuChanged);
        // The wake descriptor has to stay first, because front() is tested for it below.
        std::vector<pollfd> descriptors { pollfd { m_wake.get(), POLLIN, 0 } };
        if (session) session->addDescriptors(descriptors);
        if (poll(descriptors.data(), descriptors.size(), session ? session->timeout() : -1) < 0) continue;
        std::uint64_t count;
        if (descriptors.front().revents & POLLIN) {
            // One read resets the counter, so several wakes collapse into one round.
            ssize_t got = read(m_wake.get(), &count, sizeof count);
            (void)got; // nothing to read means another thread took it: the wake still happened
        }
        if (session) session->handle(descriptors);
    }
    session.reset();
}

Presentation::Progress Presentation::progress()
{
    std::lock_guard held(m_mutex);
    Progress progress = m_progress;
    progress.attached = m_attached != nullptr && m_attached == m_mainWindow;
    return progress;
}

void Presentation::setScreenshotsWaiting(size_t count)
{
    std::lock_guard held(m_mutex);
    m_screenshotsWaiting = count;
}

void Presentation::setNativeSurface(HWND window, std::optional<NativeSurface> surface)
{
    {
        std::lock_guard held(m_mutex);
        m_mainWindow = window;
        m_surfaceWindow = window;
        m_surface = std::move(surface);
    }
    // Notified after the lock is released, so a woken waiter can take it at once.
    m_settled.notify_all();
}

std::optional<NativeSurface> Presentation::nativeSurface(HWND window)
{
    std::optional<WindowSnapshot> snapshot = WindowSystem::window(window);
    // Windows of other classes leave here, without sitting out the two-second wait.
    if (!snapshot || !MainWindow::isMainClass(snapshot->className)) return std::nullopt;
    std::unique_lock held(m_mutex);
    // Waits for the thread to settle this window, not for a surface: the result may still be empty
    // when the session offers none.
    m_settled.wait_for(held, s_surfaceWait, [this, window] { return m_surfaceWindow == window; });
    if (m_surfaceWindow != window) return std::nullopt;
    return m_surface;
}

void Presentation::attach(HWND window)
{
    std::lock_guard held(m_mutex);
    m_attached = window;
    m_frame = Canvas();
    wake();
}

void Presentation::detach(HWND window)
{
    std::lock_guard held(m_mutex);
    // A late detach from an earlier window must not remove the one attached since.
    if (m_attached != window) return;
    m_attached = nullptr;
    m_frame = Canvas();
    wake();
}

bool Presentation::frameWanted(HWND window)
{
    std::lock_guard held(m_mutex);
    return window != nullptr && window == m_mainWindow && m_screenshotsWaiting > 0;
}

void Presentation::submitFrame(HWND window, const FrameImage& frame)
{
    if (!isValidFrame(frame)) return;
    // Only what can show on the screen is kept.
    SIZE screen = screenSize();
    // Converted before taking the mutex, so a large frame does not hold up the other threads.
    Canvas copy(SIZE { std::min(frame.width, screen.cx), std::min(frame.height, screen.cy) });
    const auto* pixels = static_cast<const unsigned char*>(frame.pixels);
    for (LONG y = 0; y < copy.height(); ++y) {
        // In a bottom-up frame 480 rows high, row 0 of the copy comes from row 479.
        LONG sourceRow = frame.bottomUp ? frame.height - 1 - y : y;
        const unsigned char* row = pixels + static_cast<size_t>(sourceRow) * frame.stride;
        std::uint32_t* target = copy.row(y);
        for (LONG x = 0; x < copy.width(); ++x)
            target[x] = pixelOf(frame, row, x);
    }
    std::lock_guard held(m_mutex);
    // Checked after the conversion, under the lock, because the main window may have changed in
    // the meantime.
    if (window == nullptr || window != m_mainWindow) return;
    m_frame = std::move(copy);
    ++m_progress.frames;
    wake();
}

void Presentation::drawFrame(Canvas& canvas, const RECT& region)
{
    std::lock_guard held(m_mutex);
    // The frame is drawn unscaled from the region's top left corner. With a region from 100 to 900
    // and a frame 320 wide, the area ends at 420; where clipping moves the left edge, the source
    // start moves along with it.
    RECT area = canvas.clip(RECT { region.left, region.top, std::min(region.right, region.left + m_frame.width()),
        std::min(region.bottom, region.top + m_frame.height()) });
    for (LONG y = area.top; y < area.bottom; ++y) {
        const std::uint32_t* source = m_frame.row(y - region.top) + (area.left - region.left);
        std::copy(source, source + (area.right - area.left), canvas.row(y) + area.left);
    }
}

} // namespace velmora::platform

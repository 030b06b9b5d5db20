/*
 * Owns the main window and connects its messages, handled on the main thread, with a UI thread
 * that builds the UI system and runs the frames. The start message creates that thread; input and
 * focus changes then reach the UI system and the application through pointers that both threads
 * touch only under m_lock. Stopping sets m_stop, which ends the frame loop, and the main thread
 * polls m_finished until the UI thread has torn everything down. Classes are registered before the
 * window is created, and the soft-key bar is destroyed last.
 */
#include "framework/host/MainWindowHost.h"

#include "framework/base/InstallFolder.h"
#include "framework/base/ThreadManager.h"
#include "framework/base/CriticalSectionLock.h"
#include "framework/host/FrameLoop.h"
#include "framework/host/HostMessages.h"
#include "framework/host/KeyMarker.h"
#include "framework/host/SoftKeyBar.h"
#include "framework/host/UISystem.h"
#include "framework/ui/ZanUIDisplay.h"

#include <cstdio>
#include <platform/com.h>
#include <platform/menubar.h>
#include <platform/wingdi.h>
#include <utility>

namespace {

// Vertical and horizontal redraw, double clicks, no close.
constexpr UINT kMainClassStyle = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_NOCLOSE;
constexpr DWORD kMainWindowExStyle = WS_EX_NOPARENTNOTIFY;
constexpr DWORD kMainWindowStyle = WS_CLIPCHILDREN | WS_TABSTOP;

// The macros keep the sign: while the stylus is captured it can lie left of or above the window,
// which gives negative coordinates.
POINT pointOf(LPARAM lParam)
{
    return { GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam) };
}

// Waits one poll interval, answering messages that other threads send to this one meanwhile, so that a UI thread
// that sends to a main-thread window during its teardown cannot stall the wait for it.
void waitOnePoll()
{
    MsgWaitForMultipleObjectsEx(0, nullptr, MainWindowHost::kStopPollInterval, QS_SENDMESSAGE, 0);
    MSG ignored;
    // Peeking is what delivers the waiting sent messages; PM_NOREMOVE leaves posted ones in the
    // queue. The window procedure can therefore run again inside this call.
    PeekMessageW(&ignored, nullptr, 0, 0, PM_NOREMOVE);
}

} // namespace

MainWindowHost::MainWindowHost()
{
    InitializeCriticalSection(&m_lock);
}

MainWindowHost* MainWindowHost::instance()
{
    static MainWindowHost* s_instance = new MainWindowHost;
    return s_instance;
}

void MainWindowHost::setApplication(IZanApplication* application)
{
    CriticalSectionLock lock(m_lock);
    m_application = application;
}

HRESULT MainWindowHost::registerClasses(HINSTANCE instance, LPCWSTR firstClassName, LPCWSTR secondClassName)
{
    if (firstClassName == nullptr || secondClassName == nullptr) return E_FAIL;
    m_instance = instance;
    m_firstClassName = firstClassName;
    m_secondClassName = secondClassName;
    // A class of the same name that is still registered would make RegisterClassW fail. Usually
    // there is none, so the results are ignored.
    UnregisterClassW(firstClassName, instance);
    UnregisterClassW(secondClassName, instance);
    // Set before registering, so that unregisterClasses also removes the first class when only the
    // second one fails.
    m_classesRegistered = true;

    WNDCLASSW first {};
    first.style = kMainClassStyle;
    first.lpfnWndProc = windowProcEntry;
    first.hInstance = instance;
    // With the null brush the background is not erased before a paint; what the frames drew is not
    // wiped first.
    first.hbrBackground = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    first.lpszClassName = firstClassName;
    if (RegisterClassW(&first) == 0) return E_FAIL;

    WNDCLASSW second {};
    second.lpfnWndProc = windowProcEntry;
    second.hInstance = instance;
    second.lpszClassName = secondClassName;
    return RegisterClassW(&second) == 0 ? E_FAIL : S_OK;
}

void MainWindowHost::unregisterClasses()
{
    if (!m_classesRegistered) return;
    UnregisterClassW(m_firstClassName.c_str(), m_instance);
    UnregisterClassW(m_secondClassName.c_str(), m_instance);
    m_classesRegistered = false;
}

HWND MainWindowHost::createWindow(HWND parent, const PanelInfo* panel, LPCWSTR className)
{
    // The parent is only remembered for the focus message; the window itself is created without
    // one.
    m_parentWindow = parent;
    InstallFolder::instance()->setFolder(panel ? folderOfPath(panelInfoPath(*panel)) : std::wstring());
    int width = GetSystemMetrics(SM_CXSCREEN);
    int height = GetSystemMetrics(SM_CYSCREEN);
    // On a screen of 480 by 800 the window starts at 52 and is 800 - 104 = 696 high, so it ends at
    // 748 and leaves 52 below. Messages sent during creation arrive before m_mainWindow is set.
    HWND window = CreateWindowExW(kMainWindowExStyle, className, nullptr, kMainWindowStyle, 0, kMainWindowTop, width,
        height - kStripsHeight, nullptr, nullptr, m_instance, nullptr);
    if (window == nullptr) {
        std::printf("Got another silly error #%d\n", static_cast<int>(GetLastError()));
        std::fflush(stdout);
        return nullptr;
    }
    m_mainWindow = window;
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
    InvalidateRect(window, nullptr, TRUE);
    SoftKeyBar::instance()->createMenuBar(window);
    // The starting value that onSettingChange compares with, so that only a real change of the
    // input panel counts.
    m_sipShown = readSipShown();
    return window;
}

LRESULT CALLBACK MainWindowHost::windowProcEntry(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return instance()->windowProc(window, message, wParam, lParam);
}

LRESULT MainWindowHost::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND:
        SoftKeyBar::instance()->onCommand(wParam);
        return 1;
    case WM_CLOSE:
    case WM_DESTROY:
    case WM_QUIT:
    case kMessageStop:
        // No default processing: the window stays until the process ends.
        stopHandshake();
        return 1;
    case WM_SETFOCUS:
        notifyActive(true);
        m_frameRequests.lastFocusTick = GetTickCount();
        return 1;
    case WM_KILLFOCUS:
        notifyActive(false);
        return 1;
    case WM_PAINT:
        m_frameRequests.paint = true;
        // The default processing validates the painted region; without it the system would keep
        // sending WM_PAINT.
        return DefWindowProcW(window, message, wParam, lParam);
    case WM_SETTINGCHANGE:
        onSettingChange();
        return 1;
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
        return handleInput(window, message, wParam, lParam);
    case WM_CAPTURECHANGED:
        // This also comes when another window takes the capture, and the next move then captures
        // again.
        m_captured = false;
        return 1;
    case kMessageSoftKeyRefresh:
        SoftKeyBar::instance()->refresh();
        return 1;
    case kMessageStart:
        // The window has its final place and is painted before the UI thread can use it.
        placeWindow();
        UpdateWindow(m_mainWindow);
        startUiThread();
        return 1;
    case kMessageFocus:
        // Focus is taken only while the window given to createWindow as parent is in the
        // foreground. If that was null, this matches when no window is in the foreground.
        if (GetForegroundWindow() == m_parentWindow) SetFocus(m_mainWindow);
        return 1;
    case kMessageIgnored:
        return 1;
    case kMessageRelayout:
        relayout();
        m_frameRequests.lastFocusTick = GetTickCount();
        return 1;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

// Answers 1 even when routeInput drops the message, so input does not reach the default
// processing.
LRESULT MainWindowHost::handleInput(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_MOUSEMOVE) {
        if (!m_captured) {
            SetCapture(window);
            m_captured = true;
        }
        // A move to where the stylus already is carries nothing new.
        auto parameter = static_cast<DWORD>(lParam);
        // Both coordinates are packed in one value, so a single comparison covers them.
        if (parameter == m_lastMoveParameter) return 1;
        m_lastMoveParameter = parameter;
    }
    // The flag clears with the WM_CAPTURECHANGED that the release sends.
    if (message == WM_LBUTTONUP && m_captured) ReleaseCapture();
    routeInput(message, wParam, lParam);
    return 1;
}

HRESULT MainWindowHost::routeInput(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Held through the whole call: the UI thread must take the same lock to withdraw the UI
    // system, so it cannot free the input manager while input is being queued.
    CriticalSectionLock lock(m_lock);
    if (m_uiSystem == nullptr) return E_POINTER;
    IInputManager* input = m_uiSystem->getInputRoute();
    if (input == nullptr) return E_UNEXPECTED;
    return queueInput(*input, message, wParam, lParam);
}

HRESULT MainWindowHost::queueInput(IInputManager& input, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto virtualKey = static_cast<UINT>(wParam);
    switch (message) {
    case WM_KEYDOWN:
        // The input manager makes its own repeat; the platform's repeat count is not passed on.
        input.onKeyDown(virtualKey, 0);
        return S_OK;
    case WM_KEYUP:
        // The marker comes back through the queue and then passes here like any key-up.
        if (virtualKey == VK_ESCAPE) PostMessageW(m_mainWindow, WM_KEYUP, kKeyMarkerVirtualKey, kKeyMarkerValue);
        // Escape's own key-up is queued here first. The posted marker arrives later with key 234,
        // which is not VK_ESCAPE, so it does not post another.
        input.onKeyUp(virtualKey);
        return S_OK;
    case WM_CHAR:
        input.onChar(static_cast<WORD>(wParam & 0xFFFF));
        return S_OK;
    case WM_MOUSEMOVE:
        input.onPointerMove(pointOf(lParam));
        return S_OK;
    case WM_LBUTTONDOWN:
        input.onPointerDown(pointOf(lParam));
        return S_OK;
    case WM_LBUTTONUP:
        input.onPointerUp(pointOf(lParam));
        return S_OK;
    case WM_LBUTTONDBLCLK:
        input.onDoubleTap(pointOf(lParam));
        return S_OK;
    default:
        return E_INVALIDARG;
    }
}

void MainWindowHost::relayout()
{
    // The window is moved before the display checks the orientation, and outside the lock, which
    // the messages that the move sends may need for themselves.
    placeWindow();
    CriticalSectionLock lock(m_lock);
    if (ZanUIDisplay* display = m_uiSystem ? m_uiSystem->getDisplay() : nullptr) display->checkOrientation(false);
}

void MainWindowHost::onSettingChange()
{
    CriticalSectionLock lock(m_lock);
    ZanUIDisplay* display = m_uiSystem ? m_uiSystem->getDisplay() : nullptr;
    // Placement is requested at every settings change, the orientation check below only when the
    // input panel appeared or went.
    if (display) display->requestWindowPlacement();
    bool shown = readSipShown();
    if (shown == m_sipShown) return;
    // Stored even without a display, so a change before the UI system exists is not reported
    // later.
    m_sipShown = shown;
    if (display) display->checkOrientation(true);
}

void MainWindowHost::placeWindow() const
{
    MoveWindow(m_mainWindow, 0, kMainWindowTop, GetSystemMetrics(SM_CXSCREEN),
        GetSystemMetrics(SM_CYSCREEN) - kStripsHeight, TRUE);
}

bool MainWindowHost::readSipShown() const
{
    SIPINFO info {};
    info.cbSize = sizeof info;
    // When the state cannot be read, the panel counts as hidden.
    return SipGetInfo(&info) && (info.fdwFlags & SIPF_ON);
}

// The application is called with the lock held, so forgetApplication waits until setActive has
// returned and destroy cannot overtake it.
void MainWindowHost::notifyActive(bool active)
{
    CriticalSectionLock lock(m_lock);
    if (m_application) m_application->setActive(active);
}

void MainWindowHost::startUiThread()
{
    // Any process of the device can post the start message: one UI thread at most, and none once stopping began.
    if (m_uiThread || m_stop) return;
    // Cleared before the thread exists; done afterwards, it could wipe out the report of a thread
    // that ended quickly, and the wait would not end.
    m_finished = false;
    IZanThread* thread = nullptr;
    // m_uiThread stays null when the start fails, so stopping has nothing to wait for and a later
    // start message can try again.
    if (SUCCEEDED(ThreadManager::instance()->startThread(uiThreadProc, &thread, nullptr))) m_uiThread = thread;
}

// Answers the stop messages. m_stop is not cleared again, so repeated calls are harmless and no
// new UI thread can start. The soft-key bar stays until stop.
void MainWindowHost::stopHandshake()
{
    m_stop = true;
    waitForUiThread();
}

void MainWindowHost::stop()
{
    m_stop = true;
    waitForUiThread();
    // Only now: the UI thread used the bar until its very end.
    SoftKeyBar::destroyInstance();
}

void MainWindowHost::waitForUiThread()
{
    if (m_uiThread == nullptr) return;
    // A stop message sent during a poll enters this function a second time. The inner call takes
    // the thread and stops it, and the outer one then finds null.
    while (!m_finished)
        waitOnePoll();
    // A handshake that ran while this one waited may already have stopped the thread.
    IZanThread* thread = std::exchange(m_uiThread, nullptr);
    if (thread) ThreadManager::instance()->stopThread(&thread);
}

DWORD MainWindowHost::uiThreadProc(LPVOID)
{
    MainWindowHost* host = instance();
    DWORD exitCode = host->runUiThread();
    // The very last act, on every way out: the main thread's wait ends with it.
    host->m_finished = true;
    return exitCode;
}

// Teardown mirrors the setup: the UI system is withdrawn from the main thread before anything
// stops, the application shuts down while the system still runs, and COM is closed last because it
// was opened first.
DWORD MainWindowHost::runUiThread()
{
    if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) return 1;
    UISystem::setMainWindow(m_mainWindow);
    UISystem* system = UISystem::instance();
    if (system == nullptr) {
        CoUninitialize();
        return 1;
    }
    // From here the main thread can queue input, even while the application is still in init.
    publishUiSystem(system);
    IZanApplication* application = nullptr;
    {
        // Only the pointer is copied under the lock. Holding it during init would block the main
        // thread at its next input or focus message.
        CriticalSectionLock lock(m_lock);
        application = m_application;
    }
    if (application) application->init();
    runFrames(*system);
    // Input that arrives from now on is dropped with E_POINTER.
    publishUiSystem(nullptr);
    if (application) application->shutdown();
    system->stop();
    if (application) {
        // It may free itself in destroy: nothing on the main thread reaches it from here on.
        forgetApplication();
        application->destroy();
    }
    UISystem::destroyInstance();
    InstallFolder::destroy();
    CoUninitialize();
    return 0;
}

void MainWindowHost::runFrames(UISystem& system)
{
    FrameLoop loop(system, m_frameRequests, m_stop);
    loop.run();
}

void MainWindowHost::publishUiSystem(UISystem* system)
{
    CriticalSectionLock lock(m_lock);
    m_uiSystem = system;
}

void MainWindowHost::forgetApplication()
{
    CriticalSectionLock lock(m_lock);
    m_application = nullptr;
}

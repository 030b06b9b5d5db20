// The one main window of the main program and the UI thread behind it.
//
// The window procedure runs on the main thread and only hands work on: input is queued for the UI thread,
// soft-key commands are marked, paints and focus changes are noted. Message 6024 starts the UI thread, which makes
// the UI system, drives the application and runs the frame loop until the stop flag is set; the main thread then
// waits for it to report that it has finished before it goes on with its own shutdown.
#pragma once

#include "framework/base/IZanThread.h"
#include "framework/host/FrameRequests.h"
#include "framework/host/IZanApplication.h"
#include "framework/host/PanelInfo.h"

#include <atomic>
#include <platform/kernel.h>
#include <platform/window.h>
#include <string>

class IInputManager;
class UISystem;

class MainWindowHost {
public:
    // The main window lies between the status strip and the soft-key strip.
    static constexpr int kMainWindowTop = 52;
    static constexpr int kStripsHeight = 104;
    // How often the main thread looks whether the UI thread has finished.
    static constexpr DWORD kStopPollInterval = 20;

    // Created on first use (main thread); never freed.
    static MainWindowHost* instance();

    // Main thread, before the UI thread starts. May stay unset.
    void setApplication(IZanApplication* application);
    // Registers both classes with the host's window procedure; E_FAIL when either fails.
    HRESULT registerClasses(HINSTANCE instance, LPCWSTR firstClassName, LPCWSTR secondClassName);
    // Sets the install folder from the panel record's path, creates, shows and paints the main window and makes
    // the soft-key menu bar. None when the window cannot be created.
    HWND createWindow(HWND parent, const PanelInfo* panel, LPCWSTR className);
    LRESULT windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // After the main message loop: sets the stop flag, waits for a UI thread that still runs, then destroys the
    // soft-key bar.
    void stop();
    // Unregisters both classes when they were registered.
    void unregisterClasses();

    // Hands one input message to the input manager: E_POINTER without a UI system, E_UNEXPECTED without an
    // input manager (the input is dropped either way).
    HRESULT routeInput(UINT message, WPARAM wParam, LPARAM lParam);
    // Places the main window again between the strips (the screen may have turned).
    void relayout();
    void onSettingChange();

    HWND mainWindow() const { return m_mainWindow; }
    FrameRequests& frameRequests() { return m_frameRequests; }

private:
    MainWindowHost();

    static LRESULT CALLBACK windowProcEntry(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static DWORD uiThreadProc(LPVOID parameter);
    // The UI thread's work; 0, or 1 when COM or the UI system could not be initialised.
    DWORD runUiThread();
    void runFrames(UISystem& system);

    void startUiThread();
    void stopHandshake();
    void waitForUiThread();
    LRESULT handleInput(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void notifyActive(bool active);
    void publishUiSystem(UISystem* system);
    void forgetApplication();
    bool readSipShown() const;
    void placeWindow() const;
    // With the UI system lock held.
    HRESULT queueInput(IInputManager& input, UINT message, WPARAM wParam, LPARAM lParam);

    // Guards the application and the UI system pointers: the main thread calls into them under it, and the UI
    // thread clears them under it before it frees them.
    CRITICAL_SECTION m_lock;
    IZanApplication* m_application = nullptr;
    HWND m_mainWindow = nullptr;
    HWND m_parentWindow = nullptr;
    HINSTANCE m_instance = nullptr;
    std::wstring m_firstClassName;
    std::wstring m_secondClassName;
    bool m_classesRegistered = false;
    IZanThread* m_uiThread = nullptr; // main thread only
    std::atomic<bool> m_finished { false };
    std::atomic<bool> m_stop { false };
    bool m_sipShown = false;
    UISystem* m_uiSystem = nullptr;

    // Window-procedure state (main thread), and the requests the frame loop reads.
    FrameRequests m_frameRequests;
    bool m_captured = false;
    DWORD m_lastMoveParameter = 0xFFFFFFFF;
};

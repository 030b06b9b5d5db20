// The two soft keys: what they say and who hears them, as a stack of states.
//
// Screens change the current state on the UI thread; each change only posts a refresh to the owner window, whose
// thread (the main thread) owns the shell's menu bar and applies the current state to its two buttons. Presses
// arrive on the main thread as WM_COMMAND and are delivered to the state's listener on the UI thread in the next
// frame. One lock guards the stack, the flags and the pressed keys; it is recursive, so a listener may push, pop
// and relabel while it is called.
#pragma once

#include "framework/host/ISoftKeyBarListener.h"
#include "framework/host/SoftKeyState.h"

#include <platform/kernel.h>
#include <platform/window.h>
#include <string>
#include <vector>

class SoftKeyBar {
public:
    static constexpr int kLeftKey = 0;
    static constexpr int kRightKey = 1;
    static constexpr UINT kLeftCommand = 40001;
    static constexpr UINT kRightCommand = 40002;
    static constexpr UINT kMenuBarResource = 101;
    // The resource library in the install folder.
    static constexpr const wchar_t* kResourceLibraryName = L"UIResource.dll";
    // The longest error text shown when the menu bar cannot be made.
    static constexpr size_t kLongestErrorText = 50;

    // Any thread.
    static SoftKeyBar* instance();
    // Main thread, after the UI thread has ended: destroys the menu bar (E_FAIL when its window cannot be
    // destroyed) and then the bar itself.
    static HRESULT destroyInstance();

    // Main thread. The owner is kept for later calls (null: the kept one). The result of the refresh post;
    // E_POINTER without any owner, E_FAIL when the resource library cannot be loaded or no menu bar results.
    HRESULT createMenuBar(HWND owner);

    // UI thread; the key is kLeftKey or kRightKey. S_FALSE when the label is unchanged or the key is neither.
    HRESULT setLabel(int key, std::wstring text);
    // S_FALSE for a key that is neither.
    HRESULT setListener(int key, ISoftKeyBarListener* listener);
    // S_FALSE when the present menu bar was made with that setting.
    HRESULT setShowSipButton(bool show);
    void pushState();
    // The last state is never popped.
    void popState();

    // Any thread: posts the refresh to the owner. E_FAIL when that fails (no owner, or the window is gone); the
    // change then waits in the state for the next refresh that gets through.
    HRESULT postRefresh();
    // Main thread, on the refresh message: applies the current state to the menu bar; E_FAIL when a button
    // cannot be set.
    HRESULT refresh();
    // Main thread: marks a press of 40001 (left) or 40002 (right); other commands change nothing.
    void onCommand(WPARAM command);
    // UI thread, once a frame: delivers a marked press to the current state's listener. Left wins when both were
    // pressed; a press without a listener is dropped.
    void dispatchPresses();

private:
    SoftKeyBar();
    ~SoftKeyBar();
    SoftKeyBar(const SoftKeyBar&) = delete;
    SoftKeyBar& operator=(const SoftKeyBar&) = delete;

    SoftKeyState& current() { return m_states.back(); }
    bool loadResourceLibrary();
    HWND createShellMenuBar();
    HRESULT destroyMenuBar();
    HRESULT applyButton(UINT command, const std::wstring& label, const ISoftKeyBarListener* listener);

    HWND m_owner = nullptr;
    HWND m_menuBar = nullptr;
    HMODULE m_resourceLibrary = nullptr;
    std::vector<SoftKeyState> m_states; // bottom first; never empty
    bool m_menuBarShowsSipButton = false;
    bool m_leftPressed = false;
    bool m_rightPressed = false;
    CRITICAL_SECTION m_lock;
};

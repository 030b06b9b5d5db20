// The hidden window of the main thread that platform services report to by message. Objects that want one of
// those messages register a listener for its number; the main thread's message loop calls them.
#pragma once

#include "music/playback/EventWindowListenerList.h"
#include "music/playback/IZanEventWindowListener.h"

#include <map>
#include <memory>
#include <platform/kernel.h>
#include <platform/window.h>

class ZanEventWindow {
public:
    static constexpr const wchar_t* kClassName = L"DirectShowEventWindow";

    // Made on first use: no window yet, no lists.
    static ZanEventWindow* getInstance();
    // Destroys the window and frees the singleton; nothing when there is none.
    static void destroyInstance();

    // Registers the class and creates the hidden window (main thread). E_FAIL when either fails.
    HRESULT create();
    // Null before create and after destroy.
    HWND getWindow() const { return m_window; }
    // Always S_OK. The message number's list is made on its first listener and kept until destroy.
    HRESULT addListener(UINT message, IZanEventWindowListener* listener);
    // E_INVALIDARG when no listener was ever registered for the number.
    HRESULT removeListener(UINT message, IZanEventWindowListener* listener);
    // Deletes every list, destroys the window and unregisters the class.
    void destroy();

    static LRESULT CALLBACK wndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

private:
    ZanEventWindow();
    ~ZanEventWindow();
    ZanEventWindow(const ZanEventWindow&) = delete;
    ZanEventWindow& operator=(const ZanEventWindow&) = delete;

    LRESULT dispatch(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    EventWindowListenerList* findList(UINT message);

    static ZanEventWindow* s_instance;

    // Guards the map; never held while listeners run.
    CRITICAL_SECTION m_lock;
    HWND m_window = nullptr;
    HINSTANCE m_instance = nullptr;
    std::map<UINT, std::unique_ptr<EventWindowListenerList>> m_lists;
};

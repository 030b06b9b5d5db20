/*
 * Delivers messages sent to one hidden window to the listeners registered for their numbers.
 * wndProc passes each message to the singleton, whose dispatch looks up the list for that number
 * and calls it. The lock covers the map but not the calls into a list. create follows getInstance
 * as a separate step, though listeners can be added before it.
 */
#include "music/playback/ZanEventWindow.h"

#include "framework/base/CriticalSectionLock.h"

ZanEventWindow* ZanEventWindow::s_instance = nullptr;

ZanEventWindow* ZanEventWindow::getInstance()
{
    if (s_instance == nullptr) s_instance = new ZanEventWindow;
    return s_instance;
}

void ZanEventWindow::destroyInstance()
{
    if (s_instance == nullptr) return;
    // Must run while s_instance is still set: DestroyWindow sends messages to wndProc, and
    // getInstance would otherwise make a new object for them.
    s_instance->destroy();
    delete s_instance;
    s_instance = nullptr;
}

ZanEventWindow::ZanEventWindow()
{
    InitializeCriticalSection(&m_lock);
}

ZanEventWindow::~ZanEventWindow()
{
    DeleteCriticalSection(&m_lock);
}

HRESULT ZanEventWindow::create()
{
    m_instance = GetModuleHandleW(nullptr);
    WNDCLASSW windowClass {};
    windowClass.style = CS_VREDRAW | CS_HREDRAW | CS_OWNDC | CS_NOCLOSE;
    windowClass.lpfnWndProc = &ZanEventWindow::wndProc;
    windowClass.hInstance = m_instance;
    windowClass.lpszClassName = kClassName;
    if (RegisterClassW(&windowClass) == 0) return E_FAIL;
    m_window = CreateWindowExW(0, kClassName, L"", WS_DISABLED, 0, 0, 10, 10, nullptr, nullptr, m_instance, nullptr);
    if (m_window == nullptr) return E_FAIL;
    ShowWindow(m_window, SW_HIDE);
    UpdateWindow(m_window);
    return S_OK;
}

HRESULT ZanEventWindow::addListener(UINT message, IZanEventWindowListener* listener)
{
    EventWindowListenerList* list = nullptr;
    {
        CriticalSectionLock guard(m_lock);
        // The map owns each list through a pointer, so the list's address stays the same as other
        // entries are added, and it can be used after the lock is released.
        std::unique_ptr<EventWindowListenerList>& entry = m_lists[message];
        if (!entry) entry = std::make_unique<EventWindowListenerList>();
        list = entry.get();
    }
    list->add(listener);
    return S_OK;
}

HRESULT ZanEventWindow::removeListener(UINT message, IZanEventWindowListener* listener)
{
    EventWindowListenerList* list = findList(message);
    if (list == nullptr) return E_INVALIDARG;
    list->remove(listener);
    return S_OK;
}

void ZanEventWindow::destroy()
{
    {
        CriticalSectionLock guard(m_lock);
        // With the lists gone, the messages sent during DestroyWindow get default handling and
        // reach no listener.
        m_lists.clear();
    }
    if (m_window != nullptr) DestroyWindow(m_window);
    // A class can be unregistered only once its windows are destroyed.
    UnregisterClassW(kClassName, m_instance);
    m_window = nullptr;
}

LRESULT CALLBACK ZanEventWindow::wndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return getInstance()->dispatch(window, message, wParam, lParam);
}

LRESULT ZanEventWindow::dispatch(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // A list stays in the map until destroy, which runs on this thread, so it outlives the walk.
    EventWindowListenerList* list = findList(message);
    // Creation depends on this default: WM_NCCREATE arrives inside CreateWindowExW, and answering
    // it with 0 would make the creation fail.
    if (list == nullptr) return DefWindowProcW(window, message, wParam, lParam);
    list->dispatch(message, wParam, lParam);
    return 0;
}

EventWindowListenerList* ZanEventWindow::findList(UINT message)
{
    CriticalSectionLock guard(m_lock);
    auto found = m_lists.find(message);
    return found == m_lists.end() ? nullptr : found->second.get();
}

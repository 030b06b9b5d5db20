/*
 * Records the messages that reach the test windows and lets a test answer them. Each message goes
 * to the registered procedure, which logs it first, then asks the handler if there is one, and
 * falls back to DefWindowProcW when no answer comes. The log and the handler are shared by the
 * whole process and each has its own mutex, because windows on several threads may use them. A
 * test therefore sets its handler and clears the log before the step it wants to observe.
 */
#include "WindowTestSupport.h"

#include "platform/kernel.h"

#include <algorithm>

namespace velmora::test {

namespace {

std::mutex s_handlerMutex;
MessageHandler s_handler;

} // namespace

MessageLog& MessageLog::instance()
{
    static MessageLog s_log;
    return s_log;
}

void MessageLog::add(const LoggedMessage& entry)
{
    std::lock_guard<std::mutex> held(m_mutex);
    m_entries.push_back(entry);
}

void MessageLog::clear()
{
    std::lock_guard<std::mutex> held(m_mutex);
    m_entries.clear();
}

std::vector<LoggedMessage> MessageLog::all()
{
    std::lock_guard<std::mutex> held(m_mutex);
    return m_entries;
}

std::vector<LoggedMessage> MessageLog::only(const std::vector<UINT>& wanted)
{
    std::vector<LoggedMessage> found;
    // The search runs on the copy that all() makes under the lock. Taking m_mutex here as well
    // would deadlock, since std::mutex cannot be locked twice by one thread.
    for (const LoggedMessage& entry : all()) {
        if (std::find(wanted.begin(), wanted.end(), entry.message) != wanted.end()) found.push_back(entry);
    }
    return found;
}

TestWindowClass::TestWindowClass(const std::wstring& name, UINT style, int extraBytes)
    : m_name(name)
{
    WNDCLASSW windowClass {};
    windowClass.style = style;
    windowClass.lpfnWndProc = procedure;
    windowClass.cbWndExtra = extraBytes;
    windowClass.lpszClassName = m_name.c_str();
    RegisterClassW(&windowClass);
}

TestWindowClass::~TestWindowClass()
{
    // Handlers often capture a test's locals by reference, so the handler must not outlive the
    // test.
    setHandler(nullptr);
    UnregisterClassW(m_name.c_str(), nullptr);
}

HWND TestWindowClass::create(DWORD style, HWND parent, RECT place, const wchar_t* title) const
{
    return CreateWindowExW(0, m_name.c_str(), title, style, place.left, place.top, place.right - place.left,
        place.bottom - place.top, parent, nullptr, nullptr, nullptr);
}

void TestWindowClass::setHandler(MessageHandler handler)
{
    std::lock_guard<std::mutex> held(s_handlerMutex);
    s_handler = std::move(handler);
}

LRESULT CALLBACK TestWindowClass::procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    MessageLog::instance().add({ window, message, wParam, lParam, GetCurrentThreadId() });
    // The handler is copied under the lock and called after it is released. It may create, destroy
    // or message windows, which enters this procedure again on the same thread and would deadlock
    // on a held mutex.
    MessageHandler handler;
    {
        std::lock_guard<std::mutex> held(s_handlerMutex);
        handler = s_handler;
    }
    if (handler) {
        if (std::optional<LRESULT> answer = handler(window, message, wParam, lParam)) return *answer;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void pumpMessages()
{
    MSG message;
    // PeekMessageW returns at once when nothing waits, so this ends with an empty queue where
    // GetMessageW would block.
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

std::vector<UINT> numbers(const std::vector<LoggedMessage>& entries)
{
    std::vector<UINT> found;
    for (const LoggedMessage& entry : entries)
        found.push_back(entry.message);
    return found;
}

} // namespace velmora::test

// A window class for the tests whose procedure records every message it gets, on any thread, and then does what
// the test asks (by default what DefWindowProcW does).
#pragma once

#include "platform/window.h"

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace velmora::test {

struct LoggedMessage {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD threadId;
};

class MessageLog {
public:
    static MessageLog& instance();
    void add(const LoggedMessage& entry);
    void clear();
    std::vector<LoggedMessage> all();
    // The messages among wanted in the order they came.
    std::vector<LoggedMessage> only(const std::vector<UINT>& wanted);

private:
    std::mutex m_mutex;
    std::vector<LoggedMessage> m_entries;
};

// The answer to a message; none passes it to DefWindowProcW.
using MessageHandler = std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)>;

class TestWindowClass {
public:
    explicit TestWindowClass(const std::wstring& name = L"TestWindow", UINT style = 0, int extraBytes = 0);
    ~TestWindowClass();
    TestWindowClass(const TestWindowClass&) = delete;
    TestWindowClass& operator=(const TestWindowClass&) = delete;

    const wchar_t* name() const { return m_name.c_str(); }
    HWND create(
        DWORD style = 0, HWND parent = nullptr, RECT place = { 0, 0, 100, 100 }, const wchar_t* title = L"") const;

    // One handler for every window of every test class; reset by each class's destructor.
    static void setHandler(MessageHandler handler);
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

private:
    std::wstring m_name;
};

// Dispatches everything that waits for the calling thread.
void pumpMessages();
std::vector<UINT> numbers(const std::vector<LoggedMessage>& entries);

} // namespace velmora::test

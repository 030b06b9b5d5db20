// The menu bars of this process with their buttons. The window procedure of the bars changes them on the owner's
// thread; the presentation and the device tool read them from other threads.
#pragma once

#include "platform/menubar.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

namespace velmora::platform {

class MenuBarRegistry {
public:
    static MenuBarRegistry& instance();

    void add(HWND window, HWND owner, DWORD flags, std::vector<MenuBarButton> buttons);
    void remove(HWND window);
    HWND newestOwnedBy(HWND owner) const;
    // Newest first.
    std::vector<HWND> windows() const;
    // Without the visible flag, which the caller reads from the window system outside this registry's lock.
    std::optional<MenuBarSnapshot> snapshot(HWND window) const;
    // ERROR_SUCCESS, or ERROR_INVALID_PARAMETER for an unknown bar or button.
    DWORD setButtonInfo(HWND window, WPARAM key, const TBBUTTONINFOW& info, std::wstring text);

    void setListener(void (*listener)());
    // Tells the listener that a bar changed; called without the lock held.
    void notify() const;

private:
    struct Record {
        HWND window = nullptr;
        HWND owner = nullptr;
        DWORD flags = 0;
        std::vector<MenuBarButton> buttons;
        std::uint64_t serial = 0;
    };

    template <class Records> static auto* find(Records& records, HWND window)
    {
        auto found = std::find_if(
            records.begin(), records.end(), [window](const Record& record) { return record.window == window; });
        return found == records.end() ? nullptr : &*found;
    }

    mutable std::mutex m_lock;
    std::vector<Record> m_records;
    std::uint64_t m_nextSerial = 1;
    void (*m_listener)() = nullptr;
};

} // namespace velmora::platform

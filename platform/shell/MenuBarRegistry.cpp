/*
 * Keeps a record of each menu bar, its owner and its buttons, in the order in which the bars were
 * added. One mutex guards the records and the listener, and readers get copies, so nothing they
 * hold changes under them. Changing a record does not tell the listener by itself: the caller
 * changes first and then calls notify.
 */
#include "shell/MenuBarRegistry.h"

namespace velmora::platform {

MenuBarRegistry& MenuBarRegistry::instance()
{
    static MenuBarRegistry* s_instance = new MenuBarRegistry;
    return *s_instance;
}

void MenuBarRegistry::add(HWND window, HWND owner, DWORD flags, std::vector<MenuBarButton> buttons)
{
    std::lock_guard guard(m_lock);
    m_records.push_back({ window, owner, flags, std::move(buttons), m_nextSerial++ });
}

void MenuBarRegistry::remove(HWND window)
{
    std::lock_guard guard(m_lock);
    std::erase_if(m_records, [window](const Record& record) { return record.window == window; });
}

HWND MenuBarRegistry::newestOwnedBy(HWND owner) const
{
    std::lock_guard guard(m_lock);
    // New records are appended, so walking backwards meets the newest bar first.
    for (auto record = m_records.rbegin(); record != m_records.rend(); ++record) {
        if (record->owner == owner) return record->window;
    }
    return nullptr;
}

std::vector<HWND> MenuBarRegistry::windows() const
{
    std::lock_guard guard(m_lock);
    std::vector<HWND> windows;
    for (auto record = m_records.rbegin(); record != m_records.rend(); ++record)
        windows.push_back(record->window);
    return windows;
}

std::optional<MenuBarSnapshot> MenuBarRegistry::snapshot(HWND window) const
{
    std::lock_guard guard(m_lock);
    const Record* record = find(m_records, window);
    if (record == nullptr) return std::nullopt;
    MenuBarSnapshot snapshot;
    snapshot.window = record->window;
    snapshot.owner = record->owner;
    snapshot.flags = record->flags;
    snapshot.buttons = record->buttons;
    return snapshot;
}

DWORD MenuBarRegistry::setButtonInfo(HWND window, WPARAM key, const TBBUTTONINFOW& info, std::wstring text)
{
    std::lock_guard guard(m_lock);
    Record* record = find(m_records, window);
    if (record == nullptr) return ERROR_INVALID_PARAMETER;
    std::vector<MenuBarButton>& buttons = record->buttons;
    // The key is a position when TBIF_BYINDEX is set and a command otherwise. Where two buttons
    // share a command, the first one is taken.
    auto button = (info.dwMask & TBIF_BYINDEX)
        ? (key < buttons.size() ? buttons.begin() + static_cast<std::ptrdiff_t>(key) : buttons.end())
        : std::find_if(
            buttons.begin(), buttons.end(), [key](const MenuBarButton& candidate) { return candidate.command == key; });
    if (button == buttons.end()) return ERROR_INVALID_PARAMETER;
    // The button is already found, so its command may change here; later calls by command must use
    // the new one.
    if (info.dwMask & TBIF_COMMAND) button->command = static_cast<UINT>(info.idCommand);
    if (info.dwMask & TBIF_STATE) button->state = info.fsState;
    if (info.dwMask & TBIF_TEXT) button->text = std::move(text);
    return ERROR_SUCCESS;
}

void MenuBarRegistry::setListener(void (*listener)())
{
    std::lock_guard guard(m_lock);
    m_listener = listener;
}

void MenuBarRegistry::notify() const
{
    void (*listener)() = nullptr;
    {
        std::lock_guard guard(m_lock);
        listener = m_listener;
    }
    // The listener is called from a copy after the lock is released. It may therefore read the
    // registry, which would deadlock on this mutex otherwise.
    if (listener) listener();
}

} // namespace velmora::platform

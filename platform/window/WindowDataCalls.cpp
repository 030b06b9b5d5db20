// What a window is: existence, place, family, data, text, and the search across the device.
#include "platform/kernel.h"
#include "platform/text.h"
#include "platform/window.h"
#include "window/CallSupport.h"
#include "window/MessagePump.h"
#include "window/PublishedWindows.h"
#include "window/WindowManager.h"

#include <cstring>
#include <type_traits>
#include <unistd.h>

using namespace velmora::platform;

namespace {

// A null name is a wildcard, so FindWindowW can search by class alone, by title alone or by
// neither.
bool namesMatch(const std::wstring& name, LPCWSTR wanted)
{
    return wanted == nullptr || compareIgnoringCase(name, wanted) == 0;
}

// Accepts an atom as well as a name. The atom test must come before the comparison, which would
// read the small number as a string address.
bool classMatches(const WindowClass& windowClass, LPCWSTR wanted)
{
    if (wanted == nullptr) return true;
    if (IS_INTRESOURCE(wanted)) return windowClass.atom == static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(wanted));
    return compareIgnoringCase(windowClass.name, wanted) == 0;
}

// Reads or writes a window value; false for an index the value's width cannot carry (pointers need LONG_PTR).
template <class Value> bool windowValue(WindowRecord& record, int index, Value* read, const Value* written)
{
    // Guards the values that may hold a pointer: with a LONG they fail instead of being cut to 32
    // bits.
    constexpr bool pointerSized = sizeof(Value) == sizeof(LONG_PTR);
    // Reads before it writes, which is how setWindowValue gets the old and stores the new value in
    // one call. The casts let one body serve fields of different widths; a wider value is narrowed
    // to the field.
    auto access = [&](auto& field) {
        if (read) *read = static_cast<Value>(field);
        if (written) field = static_cast<std::remove_reference_t<decltype(field)>>(*written);
        return true;
    };
    switch (index) {
    case GWL_STYLE:
        return access(record.style);
    case GWL_EXSTYLE:
        return access(record.exStyle);
    case GWL_ID:
        return access(record.id);
    case GWL_USERDATA:
        return pointerSized && access(record.userData);
    case GWL_WNDPROC:
        // The branch must vanish at compile time for a narrow Value, since casting a pointer to a
        // smaller integer with reinterpret_cast does not compile.
        if constexpr (pointerSized) {
            if (read) *read = reinterpret_cast<Value>(record.procedure);
            if (written) record.procedure = reinterpret_cast<WNDPROC>(*written);
            return true;
        }
        return false;
    case GWLP_HINSTANCE:
        if constexpr (pointerSized) {
            // The instance is read-only. A write fails here before anything is read, and
            // setWindowValue reports ERROR_INVALID_INDEX.
            if (written) return false;
            *read = reinterpret_cast<Value>(record.instance);
            return true;
        }
        return false;
    default:
        break;
    }
    // Other indexes are byte offsets into the extra bytes, and the whole value must fit. With 8
    // extra bytes and an 8-byte value, index 0 ends at 8 and passes, while index 4 ends at 12 and
    // fails. The negative test comes first because the cast would turn such an index into a huge
    // number.
    if (index < 0 || static_cast<size_t>(index) + sizeof(Value) > record.extraBytes.size()) return false;
    // Copied bytewise because the offset need not be aligned for the value.
    if (read) std::memcpy(read, record.extraBytes.data() + index, sizeof(Value));
    if (written) std::memcpy(record.extraBytes.data() + index, written, sizeof(Value));
    return true;
}

// A result of 0 may be a stored 0 or a failure. Unlike setWindowValue, success does not reset the
// last error, so a caller who needs the difference must clear it beforehand.
template <class Value> Value getWindowValue(HWND window, int index)
{
    WindowManager& manager = WindowManager::instance();
    auto held = manager.lock();
    auto record = localWindow(manager, window);
    if (!record) return 0;
    Value value = 0;
    if (!windowValue<Value>(*record, index, &value, nullptr)) SetLastError(ERROR_INVALID_INDEX);
    return value;
}

// Old and new value change places under one hold of the lock, so no other thread's change can slip
// in between.
template <class Value> Value setWindowValue(HWND window, int index, Value value)
{
    WindowManager& manager = WindowManager::instance();
    auto held = manager.lock();
    auto record = localWindow(manager, window);
    if (!record) return 0;
    Value previous = 0;
    if (!windowValue<Value>(*record, index, &previous, &value)) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    // A previous value of 0 must be told apart from a failure.
    SetLastError(ERROR_SUCCESS);
    return previous;
}

} // namespace

BOOL IsWindow(HWND window)
{
    if (window == nullptr) return FALSE;
    // The handle itself tells which process it belongs to. Only a handle from elsewhere is looked
    // up among the published windows.
    if (WindowManager::isLocal(window)) {
        WindowManager& manager = WindowManager::instance();
        auto held = manager.lock();
        return manager.find(window) ? TRUE : FALSE;
    }
    return PublishedWindows::find(window) ? TRUE : FALSE;
}

// Answers from this process's table only, so a window of another process gives FALSE.
BOOL IsWindowVisible(HWND window)
{
    WindowManager& manager = WindowManager::instance();
    auto held = manager.lock();
    auto record = manager.find(window);
    return record && manager.isVisible(*record) ? TRUE : FALSE;
}

BOOL GetWindowRect(HWND window, LPRECT rect)
{
    WindowManager& manager = WindowManager::instance();
    auto held = manager.lock();
    auto record = localWindow(manager, window);
    if (!record) return FALSE;
    if (rect == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // A child's stored rectangle is relative to its parent, so its corner is first turned into
    // screen coordinates; the size carries over unchanged.
    POINT origin = manager.screenOrigin(*record);
    *rect = RECT { origin.x, origin.y, origin.x + record->width(), origin.y + record->height() };
    return TRUE;
}

// The client area is the full window, with no border taken off, so it has the size GetWindowRect
// gives, moved to 0, 0.
BOOL GetClientRect(HWND window, LPRECT rect)
{
    WindowManager& manager = WindowManager::instance();
    auto held = manager.lock();
    auto record = localWindow(manager, window);
    if (!record) return FALSE;
    if (rect == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *rect = RECT { 0, 0, record->width(), record->height() };
    return TRUE;
}

namespace {

// Moves a point by the window's screen origin, added (direction 1) or taken off (-1).
BOOL moveByScreenOrigin(HWND window, POINT* point, int direction)
{
    WindowManager& manager = WindowManager::instance();
    auto held = manager.lock();
    auto record = localWindow(manager, window);
    if (!record || point == nullptr) return FALSE;
    POINT origin = manager.screenOrigin(*record);
    // With the origin at 100, 50, the point 5, 5 becomes 105, 55 in direction 1, and direction -1
    // takes it back.
    point->x += direction * origin.x;
    point->y += direction * origin.y;
    return TRUE;
}

} // namespace

BOOL ClientToScreen(HWND window, POINT* point)
{
    return moveByScreenOrigin(window, point, 1);
}

BOOL ScreenToClient(HWND window, POINT* point)
{
    return moveByScreenOrigin(window, point, -1);
}

// A child gives its parent and another window its owner; an unowned top-level window gives null
// without being an error.
HWND GetParent(HWND window)
{
    WindowManager& manager = WindowManager::instance();
    auto held = manager.lock();
    auto record = localWindow(manager, window);
    if (!record) return nullptr;
    return record->isChild() ? record->parent : record->owner;
}

LONG GetWindowLongW(HWND window, int index)
{
    return getWindowValue<LONG>(window, index);
}

LONG SetWindowLongW(HWND window, int index, LONG value)
{
    return setWindowValue<LONG>(window, index, value);
}

LONG_PTR GetWindowLongPtrW(HWND window, int index)
{
    return getWindowValue<LONG_PTR>(window, index);
}

LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value)
{
    return setWindowValue<LONG_PTR>(window, index, value);
}

BOOL SetWindowTextW(HWND window, LPCWSTR text)
{
    {
        WindowManager& manager = WindowManager::instance();
        auto held = manager.lock();
        // Checks the handle first and releases the lock before sending, since the window's
        // procedure handles WM_SETTEXT and may call back into these functions.
        if (!localWindow(manager, window)) return FALSE;
    }
    return MessagePump::send(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

// Reads the stored title directly and sends no message, so the window's procedure is not asked. A
// local handle without a record does not go on to the published windows but falls through to the
// error at the end.
int GetWindowTextW(HWND window, LPWSTR text, int maxCount)
{
    if (WindowManager::isLocal(window)) {
        WindowManager& manager = WindowManager::instance();
        auto held = manager.lock();
        if (auto record = manager.find(window)) return copyText(record->title, text, maxCount);
    } else if (auto published = PublishedWindows::find(window)) {
        return copyText(published->title, text, maxCount);
    }
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
}

int GetWindowTextLengthW(HWND window)
{
    if (WindowManager::isLocal(window)) {
        WindowManager& manager = WindowManager::instance();
        auto held = manager.lock();
        // The length leaves out the terminating null, so a buffer for GetWindowTextW needs one
        // more character.
        if (auto record = manager.find(window)) return static_cast<int>(record->title.size());
    } else if (auto published = PublishedWindows::find(window)) {
        return static_cast<int>(published->title.size());
    }
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
}

HWND FindWindowW(LPCWSTR className, LPCWSTR windowName)
{
    {
        WindowManager& manager = WindowManager::instance();
        auto held = manager.lock();
        for (const auto& record : manager.windows()) {
            // Windows still in WM_CREATE or already being destroyed are passed over. A match in
            // this process wins over one elsewhere.
            if (record->isTopLevel() && record->state == WindowState::Alive
                && classMatches(*record->windowClass, className) && namesMatch(record->title, windowName))
                return record->handle;
        }
    }
    // Atoms are of this process only.
    if (className != nullptr && IS_INTRESOURCE(className)) return nullptr;
    for (const PublishedWindow& published : PublishedWindows::others()) {
        if (namesMatch(published.className, className) && namesMatch(published.title, windowName))
            return published.handle;
    }
    return nullptr;
}

DWORD GetWindowThreadProcessId(HWND window, LPDWORD processId)
{
    // Cleared first, so a failed call leaves 0 and not the caller's old value.
    if (processId != nullptr) *processId = 0;
    if (WindowManager::isLocal(window)) {
        WindowManager& manager = WindowManager::instance();
        auto held = manager.lock();
        if (auto record = manager.find(window)) {
            if (processId != nullptr) *processId = static_cast<DWORD>(getpid());
            return record->threadId;
        }
    } else if (auto published = PublishedWindows::find(window)) {
        if (processId != nullptr) *processId = static_cast<DWORD>(published->owner.processId);
        return published->threadId;
    }
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
}

// RegisterClassW, UnregisterClassW, GetClassNameW.
#include "platform/kernel.h"
#include "platform/window.h"
#include "window/CallSupport.h"
#include "window/PublishedWindows.h"
#include "window/WindowManager.h"

using namespace velmora::platform;

ATOM RegisterClassW(const WNDCLASSW* windowClass)
{
    if (windowClass == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Both registering and unregistering replace a null instance with the main program, so a class
    // added with null can be removed with null.
    HINSTANCE instance = moduleInstance(windowClass->hInstance);
    WindowManager& manager = WindowManager::instance();
    auto held = manager.lock();
    DWORD error = ERROR_SUCCESS;
    ATOM atom = manager.classes().add(*windowClass, instance, &error);
    // The class table reports its reason through error; the last error is touched only on failure.
    if (atom == 0) SetLastError(error);
    return atom;
}

BOOL UnregisterClassW(LPCWSTR className, HINSTANCE instance)
{
    instance = moduleInstance(instance);
    WindowManager& manager = WindowManager::instance();
    auto held = manager.lock();
    DWORD error = ERROR_SUCCESS;
    if (manager.classes().remove(className, instance, &error)) return TRUE;
    SetLastError(error);
    return FALSE;
}

// A window of this process is read from its record, one of another process from its published
// entry. Either way a long name is cut to fit, and the count leaves out the terminator.
int GetClassNameW(HWND window, LPWSTR className, int maxCount)
{
    if (WindowManager::isLocal(window)) {
        WindowManager& manager = WindowManager::instance();
        auto held = manager.lock();
        if (auto record = manager.find(window)) return copyText(record->windowClass->name, className, maxCount);
    } else if (auto published = PublishedWindows::find(window)) {
        return copyText(published->className, className, maxCount);
    }
    // Reached by a local handle without a record and by a foreign one without a published entry.
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
}

// The registered window classes of this process.
#pragma once

#include "platform/window.h"

#include <memory>
#include <string>
#include <vector>

namespace velmora::platform {

struct WindowClass {
    std::wstring name;
    ATOM atom = 0;
    UINT style = 0;
    WNDPROC procedure = nullptr;
    int windowExtraBytes = 0;
    HINSTANCE instance = nullptr;
    HBRUSH background = nullptr;
    int windowCount = 0;
};

// Used with the window manager's lock held.
class WindowClassTable {
public:
    // Fails with ERROR_CLASS_ALREADY_EXISTS when the instance has a class of that name, ERROR_INVALID_PARAMETER for
    // a record without name or procedure.
    ATOM add(const WNDCLASSW& info, HINSTANCE instance, DWORD* error);
    // The class a window of that name (or atom) and instance is made of: the instance's own, else a global one.
    std::shared_ptr<WindowClass> find(LPCWSTR nameOrAtom, HINSTANCE instance) const;
    // ERROR_CLASS_DOES_NOT_EXIST, or ERROR_CLASS_HAS_WINDOWS while windows of the class exist.
    bool remove(LPCWSTR nameOrAtom, HINSTANCE instance, DWORD* error);

private:
    std::shared_ptr<WindowClass> findOwn(LPCWSTR nameOrAtom, HINSTANCE instance) const;
    static bool matches(const WindowClass& windowClass, LPCWSTR nameOrAtom);

    std::vector<std::shared_ptr<WindowClass>> m_classes;
    ATOM m_nextAtom = 0xC000;
};

} // namespace velmora::platform

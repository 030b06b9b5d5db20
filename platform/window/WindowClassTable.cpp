/*
 * Keeps the list of window classes and answers lookups by name or atom. Registration rejects a bad
 * record or a duplicate and then gives the class the next atom. A lookup prefers the instance's
 * own class and falls back to a global one, while registering and removing look at the instance's
 * own only. Entries are shared pointers, so a holder keeps its class after removal.
 */
#include "window/WindowClassTable.h"

#include "platform/text.h"

#include <algorithm>

namespace velmora::platform {

ATOM WindowClassTable::add(const WNDCLASSW& info, HINSTANCE instance, DWORD* error)
{
    if (info.lpszClassName == nullptr || IS_INTRESOURCE(info.lpszClassName) || *info.lpszClassName == L'\0'
        || info.lpfnWndProc == nullptr || info.cbWndExtra < 0 || info.cbClsExtra < 0) {
        *error = ERROR_INVALID_PARAMETER;
        return 0;
    }
    if (findOwn(info.lpszClassName, instance)) {
        *error = ERROR_CLASS_ALREADY_EXISTS;
        return 0;
    }
    auto windowClass = std::make_shared<WindowClass>();
    windowClass->name = info.lpszClassName;
    windowClass->atom = m_nextAtom;
    // Atoms run from 0xC000 to 0xFFFF and then start over, so none is ever 0, the failure result.
    m_nextAtom = m_nextAtom == 0xFFFF ? 0xC000 : static_cast<ATOM>(m_nextAtom + 1);
    windowClass->style = info.style;
    windowClass->procedure = info.lpfnWndProc;
    windowClass->windowExtraBytes = info.cbWndExtra;
    windowClass->instance = instance;
    windowClass->background = info.hbrBackground;
    m_classes.push_back(windowClass);
    return windowClass->atom;
}

std::shared_ptr<WindowClass> WindowClassTable::find(LPCWSTR nameOrAtom, HINSTANCE instance) const
{
    if (auto own = findOwn(nameOrAtom, instance)) return own;
    for (const auto& windowClass : m_classes) {
        if ((windowClass->style & CS_GLOBALCLASS) && matches(*windowClass, nameOrAtom)) return windowClass;
    }
    return nullptr;
}

bool WindowClassTable::remove(LPCWSTR nameOrAtom, HINSTANCE instance, DWORD* error)
{
    auto windowClass = findOwn(nameOrAtom, instance);
    if (!windowClass) {
        *error = ERROR_CLASS_DOES_NOT_EXIST;
        return false;
    }
    // The count is kept by the code that creates and frees windows, not by this table.
    if (windowClass->windowCount > 0) {
        *error = ERROR_CLASS_HAS_WINDOWS;
        return false;
    }
    std::erase(m_classes, windowClass);
    return true;
}

std::shared_ptr<WindowClass> WindowClassTable::findOwn(LPCWSTR nameOrAtom, HINSTANCE instance) const
{
    for (const auto& windowClass : m_classes) {
        if (windowClass->instance == instance && matches(*windowClass, nameOrAtom)) return windowClass;
    }
    return nullptr;
}

bool WindowClassTable::matches(const WindowClass& windowClass, LPCWSTR nameOrAtom)
{
    if (nameOrAtom == nullptr) return false;
    // A pointer this small is no address but carries the atom in its low 16 bits, so it must not
    // be read as a string.
    if (IS_INTRESOURCE(nameOrAtom))
        return windowClass.atom == static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(nameOrAtom));
    return compareIgnoringCase(windowClass.name, nameOrAtom) == 0;
}

} // namespace velmora::platform

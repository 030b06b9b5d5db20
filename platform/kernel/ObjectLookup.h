// Handles to kernel objects, with the pseudo handles of the current thread and process.
#pragma once

#include <memory>

#include "kernel/HandleTable.h"
#include "platform/kernel.h"
#include "platform/types.h"

namespace velmora::platform {

inline HANDLE currentProcessPseudoHandle() { return reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1)); }
inline HANDLE currentThreadPseudoHandle() { return reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-2)); }
inline bool isPseudoHandle(HANDLE handle)
{
    return handle == currentProcessPseudoHandle() || handle == currentThreadPseudoHandle();
}

// The object a handle names, pseudo handles resolved; null with ERROR_INVALID_HANDLE when it names nothing.
std::shared_ptr<KernelObject> lookupObject(HANDLE handle);

// The same, of one kind: a handle of another kind names nothing here either.
template <class T>
std::shared_ptr<T> lookupObjectAs(HANDLE handle)
{
    std::shared_ptr<T> object = std::dynamic_pointer_cast<T>(lookupObject(handle));
    if (!object) SetLastError(ERROR_INVALID_HANDLE);
    return object;
}

}  // namespace velmora::platform

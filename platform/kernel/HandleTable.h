// The process-wide handle table: every kernel object a HANDLE names lives here.
#pragma once

#include <memory>

#include "platform/types.h"

namespace velmora::platform {

class KernelObject {
public:
    virtual ~KernelObject() = default;
};

class HandleTable {
public:
    // A new handle that keeps the object alive until CloseHandle. Never null or INVALID_HANDLE_VALUE.
    static HANDLE insert(std::shared_ptr<KernelObject> object);
    static std::shared_ptr<KernelObject> lookup(HANDLE handle);
    template <class T>
    static std::shared_ptr<T> lookupAs(HANDLE handle)
    {
        return std::dynamic_pointer_cast<T>(lookup(handle));
    }
    // Removes the handle; false when it names nothing.
    static bool remove(HANDLE handle);
};

}  // namespace velmora::platform

/*
 * Resolves a handle to its kernel object, trying the two pseudo handles before the handle table,
 * and sets ERROR_INVALID_HANDLE when the table has no match.
 */
#include "kernel/ObjectLookup.h"

#include "kernel/ProcessObject.h"
#include "kernel/ThreadObject.h"

namespace velmora::platform {

std::shared_ptr<KernelObject> lookupObject(HANDLE handle)
{
    if (handle == currentThreadPseudoHandle()) return ThreadObject::current();
    if (handle == currentProcessPseudoHandle()) return ProcessObject::current();
    std::shared_ptr<KernelObject> object = HandleTable::lookup(handle);
    if (!object) SetLastError(ERROR_INVALID_HANDLE);
    return object;
}

}  // namespace velmora::platform

// The names of events, semaphores and mutexes within this process: creating a name again gives the same object
// while it lives. (Named mutexes are also seen by other processes, through NamedMutexLock.)
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "kernel/WaitableObject.h"

namespace velmora::platform {

class NamedObjectRegistry {
public:
    // The live object of that name (existed = true), or the one make gives, registered under it. Null when make
    // fails. The caller checks the kind: one name means one object, whatever it is.
    static std::shared_ptr<WaitableObject> findOrCreate(const std::wstring& name, bool& existed,
                                                        const std::function<std::shared_ptr<WaitableObject>()>& make);
};

}  // namespace velmora::platform

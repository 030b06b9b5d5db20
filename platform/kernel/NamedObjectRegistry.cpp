/*
 * Finds objects by name through weak references, so a registration never keeps its object alive; a
 * name whose object has died is treated as new, and its entry is replaced.
 */
#include "kernel/NamedObjectRegistry.h"

#include <map>
#include <mutex>

namespace velmora::platform {

namespace {

struct Names {
    std::mutex mutex;
    std::map<std::wstring, std::weak_ptr<WaitableObject>> objects;
};

Names& names()
{
    static Names* s_names = new Names;
    return *s_names;
}

}  // namespace

std::shared_ptr<WaitableObject> NamedObjectRegistry::findOrCreate(
    const std::wstring& name, bool& existed, const std::function<std::shared_ptr<WaitableObject>()>& make)
{
    Names& registry = names();
    std::shared_ptr<WaitableObject> object;
    {
        std::lock_guard guard(registry.mutex);
        auto found = registry.objects.find(name);
        object = found == registry.objects.end() ? nullptr : found->second.lock();
        existed = object != nullptr;
        if (!object) {
            // make runs with the registry locked, so two threads cannot both create one name; it
            // must not call findOrCreate, as std::mutex is not recursive.
            object = make();
            if (object)
                registry.objects[name] = object;
            else if (found != registry.objects.end())
                registry.objects.erase(found);
        }
    }
    return object;
}

}  // namespace velmora::platform

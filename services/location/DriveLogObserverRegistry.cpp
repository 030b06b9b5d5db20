/*
 * Keeps lists of observers per drive log and calls those of one log when it changes. All calls
 * share one state object and take its lock, which notify holds during the whole walk. Once
 * shutdown has run, subscribe and notify return false and unsubscribe does nothing.
 */
#include "services/location/DriveLogObserverRegistry.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

namespace {

struct RegistryState {
    // Recursive: an observer may subscribe or unsubscribe from within its call, which runs under the lock.
    std::recursive_mutex lock;
    // An id has an entry only while it has observers; unsubscribe drops the entry with its last
    // one.
    std::map<std::int32_t, std::vector<IDriveLogObserver*>> observers;
    bool shutDown = false;
    bool created = false;
};

// Made on first use and never destroyed, so that notifications from threads still running at exit find it.
RegistryState& state()
{
    static RegistryState* registry = new RegistryState;
    return *registry;
}

} // namespace

void DriveLogObserverRegistry::create()
{
    std::lock_guard guard(state().lock);
    state().created = true;
}

bool DriveLogObserverRegistry::subscribe(IDriveLogObserver* observer, std::int32_t logId)
{
    if (!observer) return false;
    RegistryState& registry = state();
    std::lock_guard guard(registry.lock);
    if (registry.shutDown) return false;
    std::vector<IDriveLogObserver*>& set = registry.observers[logId];
    // Subscribing twice keeps one entry, so one unsubscribe is enough to end it.
    if (std::find(set.begin(), set.end(), observer) == set.end()) set.push_back(observer);
    return true;
}

void DriveLogObserverRegistry::unsubscribe(IDriveLogObserver* observer, std::int32_t logId)
{
    if (!observer) return;
    RegistryState& registry = state();
    std::lock_guard guard(registry.lock);
    if (registry.shutDown) return;
    auto found = registry.observers.find(logId);
    if (found == registry.observers.end()) return;
    std::erase(found->second, observer);
    if (found->second.empty()) registry.observers.erase(found);
}

bool DriveLogObserverRegistry::notify(std::int32_t logId, int event)
{
    RegistryState& registry = state();
    std::lock_guard guard(registry.lock);
    if (registry.shutDown) return false;
    auto found = registry.observers.find(logId);
    // True means that the registry is active, not that anyone was told.
    if (found == registry.observers.end()) return true;
    // An observer that unsubscribes during its call may erase the map entry itself, so found must
    // not be used once the calls begin.
    std::vector<IDriveLogObserver*> copy = found->second;
    for (IDriveLogObserver* observer : copy) observer->onDriveLogChanged(logId, event);
    return true;
}

// Waits for a notification running on another thread, because that thread holds the lock; after
// the return no such call is still under way.
void DriveLogObserverRegistry::shutdown()
{
    RegistryState& registry = state();
    std::lock_guard guard(registry.lock);
    registry.shutDown = true;
    if (registry.created) {
        registry.observers.clear();
        registry.created = false;
    }
}

/*
 * Keeps one job manager per kind and routes submitted and cancelled jobs to them under a single
 * process-wide lock. submitJob and cancelJob give up once shutDown is set; otherwise they reach
 * the registry through instance, which makes it on demand. Shutdown detaches the registry under
 * the lock and deletes it afterwards.
 */
#include "framework/base/BackgroundMgrRegistry.h"

#include <new>
#include <platform/kernel.h>
#include <utility>

namespace {

struct RegistryState {
    RegistryState() { InitializeCriticalSection(&lock); }
    // Kept for the life of the process: jobs may be cancelled from static destructors.
    CRITICAL_SECTION lock;
    bool shutDown = false;
    BackgroundMgrRegistry* registry = nullptr;
};

RegistryState& registryState()
{
    // Built on the first call, so the lock is ready even for callers that run during static
    // construction.
    static RegistryState s_state;
    return s_state;
}

class RegistryLock {
public:
    RegistryLock() { EnterCriticalSection(&registryState().lock); }
    ~RegistryLock() { LeaveCriticalSection(&registryState().lock); }
    RegistryLock(const RegistryLock&) = delete;
    RegistryLock& operator=(const RegistryLock&) = delete;
};

} // namespace

BackgroundMgrRegistry* BackgroundMgrRegistry::instance()
{
    RegistryState& state = registryState();
    if (state.registry == nullptr) state.registry = new (std::nothrow) BackgroundMgrRegistry;
    return state.registry;
}

RefPtr<BackgroundMgr> BackgroundMgrRegistry::getOrCreate(int kind)
{
    auto found = m_managers.find(kind);
    if (found != m_managers.end()) return found->second;
    RefPtr<BackgroundMgr> manager(new (std::nothrow) BackgroundMgr(kind));
    // A manager that could not be allocated is not stored, so the next call for this kind tries
    // again.
    if (manager) m_managers.insert(makeRefPtrPair(kind, manager));
    return manager;
}

int submitJob(int kind, IBackgroundJob* job, std::int32_t argument, std::uint32_t interval)
{
    RegistryLock lock;
    // Tested before instance is called, which would otherwise make a new registry after shutdown.
    if (registryState().shutDown) return 0;
    BackgroundMgrRegistry* registry = BackgroundMgrRegistry::instance();
    if (registry == nullptr) return 0;
    RefPtr<BackgroundMgr> manager = registry->getOrCreate(kind);
    return manager ? manager->addJob(job, argument, interval) : 0;
}

void cancelJob(IBackgroundJob* job)
{
    RegistryLock lock;
    if (registryState().shutDown) return;
    BackgroundMgrRegistry* registry = BackgroundMgrRegistry::instance();
    if (registry == nullptr) return;
    for (const auto& entry : registry->m_managers)
        entry.second->removeJob(job);
}

void shutdownBackgroundJobs()
{
    BackgroundMgrRegistry* registry = nullptr;
    {
        RegistryLock lock;
        registryState().shutDown = true;
        // Flag and pointer change in one hold of the lock. A second shutdown gets null here, and
        // deleting null does nothing.
        registry = std::exchange(registryState().registry, nullptr);
    }
    // Outside the lock: each manager's destruction waits for its worker.
    delete registry;
}

/*
 * Polls the system's power flags and turns a change of the backlight bit into one call per
 * listener. New listeners pass through a locked waiting list, so the list that is walked during
 * the calls is touched by tick alone and needs no lock.
 */
#include "framework/host/PowerStateWatcher.h"

#include <algorithm>
#include <new>
#include <platform/power.h>

namespace {

// The state's name is read only because the platform hands it out with the flags.
constexpr DWORD kStateNameLength = 260;

} // namespace

// The flags at construction are the baseline: listeners hear changes from it, not the initial
// state.
PowerStateWatcher::PowerStateWatcher()
    : m_lastFlags(queryPowerState())
{
}

HRESULT PowerStateWatcher::create(PowerStateWatcher** watcher)
{
    if (watcher == nullptr) return E_POINTER;
    *watcher = new (std::nothrow) PowerStateWatcher;
    return *watcher ? S_OK : E_OUTOFMEMORY;
}

void PowerStateWatcher::addListener(IPowerNotificationListener* listener)
{
    if (listener == nullptr) return;
    std::lock_guard guard(m_waitingLock);
    m_waitingListeners.push_back(listener);
}

void PowerStateWatcher::tick()
{
    std::vector<IPowerNotificationListener*> waiting;
    {
        std::lock_guard guard(m_waitingLock);
        // Swapped out under the lock and merged after it, so threads that add listeners wait only
        // briefly. Those merged here already hear a change found in this same tick.
        waiting.swap(m_waitingListeners);
    }
    for (IPowerNotificationListener* listener : waiting) {
        if (std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
            m_listeners.push_back(listener);
    }
    DWORD flags = queryPowerState();
    if (flags == m_lastFlags) return;
    DWORD previous = m_lastFlags;
    m_lastFlags = flags;
    // Other bits may change too; they are remembered above but not reported.
    if (((flags ^ previous) & POWER_STATE_BACKLIGHTON) == 0) return;
    bool on = (flags & POWER_STATE_BACKLIGHTON) != 0;
    // By index: a listener may add listeners, which wait for the next tick anyway.
    for (size_t index = 0; index < m_listeners.size(); ++index)
        m_listeners[index]->onBacklightChanged(on);
}

DWORD PowerStateWatcher::queryPowerState()
{
    WCHAR name[kStateNameLength];
    DWORD flags = 0;
    if (GetSystemPowerState(name, kStateNameLength, &flags) != ERROR_SUCCESS) return 0;
    return flags;
}

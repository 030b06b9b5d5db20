// Reads the system power state once per frame on the UI thread and tells its listeners when the backlight went on
// or off, so that screens can stop or resume their work.
#pragma once

#include "framework/host/IPowerNotificationListener.h"

#include <mutex>
#include <platform/types.h>
#include <vector>

class PowerStateWatcher {
public:
    // 0 and the new watcher in *watcher, E_POINTER without an out pointer, or E_OUTOFMEMORY.
    static HRESULT create(PowerStateWatcher** watcher);

    // Queued and added at the next tick; a null listener or one already added is ignored. Listeners stay until the
    // watcher is destroyed, which does not own them. Any thread may add.
    void addListener(IPowerNotificationListener* listener);
    // Once per frame on the UI thread.
    void tick();

    // The system's power-state flags, or 0 when they cannot be read.
    static DWORD queryPowerState();

private:
    PowerStateWatcher();

    std::vector<IPowerNotificationListener*> m_listeners;
    std::mutex m_waitingLock;
    std::vector<IPowerNotificationListener*> m_waitingListeners;
    DWORD m_lastFlags;
};

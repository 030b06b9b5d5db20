// Watches whether the device runs on external power (bit 0x2 of "Main" under HKLM "System\State\Battery") and tells
// its listener when that changes, on the platform's notification thread.
#pragma once

#include "framework/base/RefObject.h"
#include "framework/host/IACPowerListener.h"

#include <atomic>
#include <platform/shell.h>

class BatteryPowerManager : public RefObject {
public:
    explicit BatteryPowerManager(IACPowerListener* listener);
    // Closing the notification waits for a callback that is running, so none outlives the watcher.
    ~BatteryPowerManager() override;

    // Null stops the telling; a callback already running may still tell the old listener.
    void setListener(IACPowerListener* listener) { m_listener.store(listener); }
    bool isOnExternalPower() const { return m_onExternalPower.load(); }

    void onBatteryStateChanged(DWORD value);

private:
    static void onNotification(HREGNOTIFY, DWORD_PTR watcher, const PBYTE data, const UINT size);

    HREGNOTIFY m_notification = nullptr;
    std::atomic<IACPowerListener*> m_listener;
    std::atomic<bool> m_onExternalPower { false };
};

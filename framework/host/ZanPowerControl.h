// Keeps the device from falling idle while a client asks for it, holds the display backlight on while a client needs
// it, and tells its clients when the device goes to an off or idle state and back. A worker thread, started through
// the thread registry, waits for the platform's power notifications and asks the clients once per keep-awake period.
#pragma once

#include "framework/base/IZanThread.h"
#include "framework/base/RefObject.h"
#include "framework/host/IZanPowerControlCallback.h"

#include <atomic>
#include <platform/kernel.h>
#include <vector>

class ZanPowerControl : public RefObject {
public:
    // An idle control: no worker until start.
    ZanPowerControl();
    // Stops the control.
    ~ZanPowerControl() override;

    // Reads the idle time-outs, asks for the power notifications and starts the worker: 0, E_FAIL for a platform step
    // that failed, E_UNEXPECTED when already started, or the thread registry's error.
    HRESULT start();
    // A non-zero backlight level keeps the backlight on while the client is registered. The callback may be absent.
    void addClient(BYTE backlightLevel, IZanPowerControlCallback* callback);
    // Removes the last client with this callback.
    void removeClient(IZanPowerControlCallback* callback);
    // Ends the worker and its power-notification request and releases everything; also run by the destructor.
    void stop();

    // The keep-awake period that start chose, in milliseconds (0 before).
    DWORD getKeepAwakePeriod() const { return m_keepAwakePeriod; }
    // A third of the shortest idle time-out that applies (at least 10 s), given in seconds.
    static DWORD keepAwakePeriodFor(DWORD batteryTimeout, DWORD externalTimeout, DWORD wakeUpTimeout);
    // Whether the system power-state flags mean an off or idle state; the password state alone changes nothing.
    static bool isOffState(DWORD flags, bool currentlyOff);

private:
    struct Client {
        IZanPowerControlCallback* callback;
        BYTE backlightLevel;
    };

    static DWORD WINAPI workerProc(LPVOID parameter);
    void run();
    void readNotifications();
    void evaluate();
    void keepAwake();
    // Client lock held.
    void takeBacklight();
    void releaseBacklight();
    void closePlatformObjects();

    std::vector<Client> m_clients;
    HANDLE m_backlightRequirement = nullptr;
    HANDLE m_powerNotifications = nullptr;
    // The wake semaphore and the notification queue, side by side as the worker waits for them.
    HANDLE m_waitObjects[2] = { nullptr, nullptr };
    DWORD m_keepAwakePeriod = 0;
    IZanThread* m_worker = nullptr;
    std::atomic<bool> m_running { true };
    bool m_off = false;
    CRITICAL_SECTION m_clientLock;
};

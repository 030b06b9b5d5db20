// Turns the phone state values into call events for its listeners: a missed call (the missed-call count grew), an
// incoming call (ringing), an outgoing call (calling) and the end of a call. One monitor exists while it has
// listeners; the last listener to leave destroys it.
#pragma once

#include "services/phone/IPhoneCallListener.h"

#include <cstdint>
#include <platform/kernel.h>
#include <platform/shell.h>
#include <vector>

class PhoneStateMonitor {
public:
    // The monitor, made (with its four notifications) on first use.
    static PhoneStateMonitor* instance();

    // Listeners must not be added or removed from inside a call event.
    void addListener(IPhoneCallListener* listener);
    // Removing the last listener closes the notifications (waiting for a callback that is running) and deletes
    // the monitor, after its lock is released.
    void removeListener(IPhoneCallListener* listener);

private:
    enum Event { MissedCall = 0, IncomingCall = 1, OutgoingCall = 2, CallEnded = 3 };

    PhoneStateMonitor();
    ~PhoneStateMonitor();

    static void onCallingChanged(HREGNOTIFY, DWORD_PTR monitor, const PBYTE data, const UINT size);
    static void onRingingChanged(HREGNOTIFY, DWORD_PTR monitor, const PBYTE data, const UINT size);
    static void onMissedCallCountChanged(HREGNOTIFY, DWORD_PTR monitor, const PBYTE data, const UINT size);
    static void onTalkingChanged(HREGNOTIFY, DWORD_PTR monitor, const PBYTE data, const UINT size);

    void dispatch(Event event, bool flag);
    void closeNotifications();
    // The end of every notification callback: a monitor whose last listener left during the callback goes now,
    // once nothing of it is in use on this thread.
    static void endCallback(PhoneStateMonitor* monitor);

    HREGNOTIFY m_notifications[4] = {};
    std::vector<IPhoneCallListener*> m_listeners;
    CRITICAL_SECTION m_lock;
    bool m_inCall = false;
    std::uint32_t m_missedCallCount = 0;
    // The thread telling listeners now (0 when none), and whether the last one left meanwhile on that thread.
    DWORD m_dispatchThread = 0;
    bool m_deleteAfterCallback = false;
};

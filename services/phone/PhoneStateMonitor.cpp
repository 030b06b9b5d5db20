#include "services/phone/PhoneStateMonitor.h"

#include "framework/base/CriticalSectionLock.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace {

constexpr wchar_t kPhoneKey[] = L"System\\State\\Phone";
constexpr DWORD kCallingBit = 0x20000;
constexpr DWORD kRingingBit = 0x10000;
constexpr DWORD kTalkingBit = 0x20000000;

// Guards the one monitor's making and ending, so a listener leaving never meets a half-made or deleted monitor.
std::mutex g_instanceLock;
PhoneStateMonitor* g_instance = nullptr;

// The DWORD a notification carries; 0 when the value went or is not a DWORD.
DWORD valueOf(const PBYTE data, UINT size)
{
    DWORD value = 0;
    if (data && size == sizeof value) std::memcpy(&value, data, sizeof value);
    return value;
}

PhoneStateMonitor* monitorOf(DWORD_PTR context)
{
    return reinterpret_cast<PhoneStateMonitor*>(context);
}

} // namespace

PhoneStateMonitor* PhoneStateMonitor::instance()
{
    std::lock_guard<std::mutex> hold(g_instanceLock);
    if (!g_instance) g_instance = new PhoneStateMonitor;
    return g_instance;
}

PhoneStateMonitor::PhoneStateMonitor()
{
    InitializeCriticalSection(&m_lock);
    struct Watch {
        HKEY root;
        const wchar_t* value;
        DWORD mask;
        REGISTRYNOTIFYCALLBACK callback;
    };
    const Watch watches[4] = {
        { HKEY_LOCAL_MACHINE, L"Status", kCallingBit, onCallingChanged },
        { HKEY_LOCAL_MACHINE, L"Status", kRingingBit, onRingingChanged },
        { HKEY_CURRENT_USER, L"Missed Call Count", 0, onMissedCallCountChanged },
        { HKEY_LOCAL_MACHINE, L"Status", kTalkingBit, onTalkingChanged },
    };
    auto context = reinterpret_cast<DWORD_PTR>(this);
    for (int index = 0; index < 4; ++index) {
        const Watch& watch = watches[index];
        NOTIFICATIONCONDITION condition { REG_CT_ANYTHING, watch.mask, { 0, nullptr } };
        // A registration that fails leaves only its own event silent.
        if (FAILED(RegistryNotifyCallback(watch.root, kPhoneKey, watch.value, watch.callback, context,
                watch.mask ? &condition : nullptr, &m_notifications[index])))
            m_notifications[index] = nullptr;
    }
}

PhoneStateMonitor::~PhoneStateMonitor()
{
    closeNotifications();
    DeleteCriticalSection(&m_lock);
}

void PhoneStateMonitor::closeNotifications()
{
    for (HREGNOTIFY& notification : m_notifications) {
        if (notification) RegistryCloseNotification(notification);
        notification = nullptr;
    }
}

void PhoneStateMonitor::addListener(IPhoneCallListener* listener)
{
    if (!listener) return;
    std::lock_guard<std::mutex> instanceHold(g_instanceLock);
    CriticalSectionLock hold(m_lock);
    if (std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
        m_listeners.push_back(listener);
}

void PhoneStateMonitor::removeListener(IPhoneCallListener* listener)
{
    if (!listener) return;
    bool last = false;
    {
        std::lock_guard<std::mutex> instanceHold(g_instanceLock);
        {
            CriticalSectionLock hold(m_lock);
            std::erase(m_listeners, listener);
            last = m_listeners.empty();
        }
        if (last && g_instance == this) g_instance = nullptr;
        if (last && m_dispatchThread == GetCurrentThreadId()) {
            // Left from within a callback: the callback still holds the monitor's lock, so it ends the monitor.
            m_deleteAfterCallback = true;
            return;
        }
    }
    // Closing waits for a callback that is running or waiting for the lock, so none is left when it is deleted.
    if (last) delete this;
}

void PhoneStateMonitor::endCallback(PhoneStateMonitor* monitor)
{
    if (monitor->m_deleteAfterCallback) delete monitor;
}

void PhoneStateMonitor::onCallingChanged(HREGNOTIFY, DWORD_PTR context, const PBYTE data, const UINT size)
{
    PhoneStateMonitor* monitor = monitorOf(context);
    if (valueOf(data, size) & kCallingBit) {
        monitor->dispatch(OutgoingCall, true);
    } else {
        CriticalSectionLock hold(monitor->m_lock);
        // A call given up before it was connected ends here; a connected one ends with the talking bit.
        if (!monitor->m_inCall) monitor->dispatch(CallEnded, false);
    }
    endCallback(monitor);
}

void PhoneStateMonitor::onRingingChanged(HREGNOTIFY, DWORD_PTR context, const PBYTE data, const UINT size)
{
    PhoneStateMonitor* monitor = monitorOf(context);
    if (valueOf(data, size) & kRingingBit) monitor->dispatch(IncomingCall, true);
    endCallback(monitor);
}

void PhoneStateMonitor::onMissedCallCountChanged(HREGNOTIFY, DWORD_PTR context, const PBYTE data, const UINT size)
{
    PhoneStateMonitor* monitor = monitorOf(context);
    std::uint32_t count = valueOf(data, size);
    {
        CriticalSectionLock hold(monitor->m_lock);
        if (monitor->m_missedCallCount < count) monitor->dispatch(MissedCall, true);
        monitor->m_missedCallCount = count;
    }
    endCallback(monitor);
}

void PhoneStateMonitor::onTalkingChanged(HREGNOTIFY, DWORD_PTR context, const PBYTE data, const UINT size)
{
    PhoneStateMonitor* monitor = monitorOf(context);
    monitor->dispatch(CallEnded, (valueOf(data, size) & kTalkingBit) != 0);
    endCallback(monitor);
}

void PhoneStateMonitor::dispatch(Event event, bool flag)
{
    CriticalSectionLock hold(m_lock);
    if (event == CallEnded) {
        m_inCall = flag;
        if (flag) return;
    } else if (!flag) {
        return;
    }
    // A copy: a listener may leave while it is told.
    std::vector<IPhoneCallListener*> listeners = m_listeners;
    DWORD outerThread = m_dispatchThread;
    m_dispatchThread = GetCurrentThreadId();
    for (IPhoneCallListener* listener : listeners) {
        switch (event) {
        case MissedCall:
            listener->onMissedCall();
            break;
        case IncomingCall:
            listener->onIncomingCall();
            break;
        case OutgoingCall:
            listener->onOutgoingCall();
            break;
        case CallEnded:
            listener->onCallEnded();
            break;
        }
    }
    m_dispatchThread = outerThread;
}

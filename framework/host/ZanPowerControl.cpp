/*
 * Runs one worker that waits on a wake semaphore and a power-notification queue together, with the
 * keep-awake period as the time-out. A notification leads through readNotifications to evaluate,
 * which asks the clients about a change between on and off; a time-out leads to keepAwake, which
 * resets the system's idle timer if a client wants it. The client lock guards the client list and
 * the backlight requirement, while m_off is used by the worker alone. start makes the handles
 * before the thread, and stop ends the thread before it closes them.
 */
#include "framework/host/ZanPowerControl.h"

#include "framework/base/ThreadManager.h"
#include "framework/base/CriticalSectionLock.h"

#include <algorithm>
#include <platform/power.h>

namespace {

// The index is also the priority: when both objects are signalled the wait reports the lower one,
// so a stop is seen before pending notifications.
constexpr int kWakeSemaphore = 0;
constexpr int kNotificationQueue = 1;
constexpr DWORD kLongestNotification = 536;
constexpr DWORD kQueuedNotifications = 4;
constexpr DWORD kNotificationKinds = PBT_TRANSITION | PBT_RESUME | PBT_POWERINFOCHANGE;
constexpr DWORD kShortestIdleTimeout = 10;
constexpr wchar_t kBacklightDevice[] = L"BKL1:";

bool readIdleTimeout(UINT action, DWORD& seconds)
{
    return SystemParametersInfoW(action, 0, &seconds, 0) != FALSE;
}

bool shorterThan(DWORD timeout, DWORD limit)
{
    return timeout != 0 && timeout < limit;
}

} // namespace

ZanPowerControl::ZanPowerControl()
{
    InitializeCriticalSection(&m_clientLock);
}

ZanPowerControl::~ZanPowerControl()
{
    stop();
    DeleteCriticalSection(&m_clientLock);
}

// Battery 60, external 0 and wake-up 30 give 30, since 0 never counts as shorter; a third is 10,
// so the result is 10000 ms. A battery value of 0 is raised to 10, and the whole-number third
// gives 3000 ms.
DWORD ZanPowerControl::keepAwakePeriodFor(DWORD batteryTimeout, DWORD externalTimeout, DWORD wakeUpTimeout)
{
    DWORD timeout = batteryTimeout;
    if (shorterThan(externalTimeout, batteryTimeout))
        timeout = externalTimeout;
    else if (shorterThan(wakeUpTimeout, batteryTimeout))
        timeout = wakeUpTimeout;
    timeout = std::max(timeout, kShortestIdleTimeout);
    // In 64 bits: a time-out of days must not wrap into a short period, nor reach INFINITE.
    return static_cast<DWORD>(std::min<ULONGLONG>(ULONGLONG { timeout / 3 } * 1000, INFINITE - 1));
}

// The flags are compared as one whole value, so one that is not listed, such as the 0 evaluate
// uses after a failed read, means on.
bool ZanPowerControl::isOffState(DWORD flags, bool currentlyOff)
{
    switch (flags) {
    case POWER_STATE_UNATTENDED:
    case POWER_STATE_OFF:
    case POWER_STATE_IDLE:
    case POWER_STATE_SUSPEND:
    case POWER_STATE_USERIDLE:
        return true;
    case POWER_STATE_PASSWORD:
        return currentlyOff;
    default:
        return false;
    }
}

HRESULT ZanPowerControl::start()
{
    if (m_worker || m_waitObjects[kWakeSemaphore]) return E_UNEXPECTED;
    DWORD battery = 0;
    DWORD external = 0;
    DWORD wakeUp = 0;
    if (!readIdleTimeout(SPI_GETBATTERYIDLETIMEOUT, battery) || !readIdleTimeout(SPI_GETEXTERNALIDLETIMEOUT, external)
        || !readIdleTimeout(SPI_GETWAKEUPIDLETIMEOUT, wakeUp))
        return E_FAIL;
    m_keepAwakePeriod = keepAwakePeriodFor(battery, external, wakeUp);

    // Starts at 0 and holds at most 1: a release made while the worker is busy is kept until its
    // next wait.
    m_waitObjects[kWakeSemaphore] = CreateSemaphoreW(nullptr, 0, 1, nullptr);
    MSGQUEUEOPTIONS options { sizeof(MSGQUEUEOPTIONS), MSGQUEUE_NOPRECOMMIT, kQueuedNotifications, kLongestNotification,
        TRUE };
    m_waitObjects[kNotificationQueue] = CreateMsgQueue(nullptr, &options);
    if (m_waitObjects[kNotificationQueue])
        m_powerNotifications = RequestPowerNotifications(m_waitObjects[kNotificationQueue], kNotificationKinds);
    if (!m_waitObjects[kWakeSemaphore] || !m_powerNotifications) {
        closePlatformObjects();
        return E_FAIL;
    }
    HRESULT result = ThreadManager::instance()->startThread(workerProc, &m_worker, this);
    if (FAILED(result)) closePlatformObjects();
    return result;
}

void ZanPowerControl::addClient(BYTE backlightLevel, IZanPowerControlCallback* callback)
{
    CriticalSectionLock lock(m_clientLock);
    if (backlightLevel != 0) takeBacklight();
    m_clients.push_back({ callback, backlightLevel });
}

void ZanPowerControl::removeClient(IZanPowerControlCallback* callback)
{
    CriticalSectionLock lock(m_clientLock);
    // With callbacks A, B, A the search from the back stops at the last A; next(last).base() turns
    // the reverse iterator into a forward one to that same element.
    auto last = std::find_if(
        m_clients.rbegin(), m_clients.rend(), [callback](const Client& client) { return client.callback == callback; });
    if (last != m_clients.rend()) m_clients.erase(std::next(last).base());
    bool backlightNeeded = std::any_of(
        m_clients.begin(), m_clients.end(), [](const Client& client) { return client.backlightLevel != 0; });
    if (!backlightNeeded) releaseBacklight();
}

void ZanPowerControl::stop()
{
    {
        CriticalSectionLock lock(m_clientLock);
        m_running = false;
        m_clients.clear();
    }
    if (m_waitObjects[kWakeSemaphore]) ReleaseSemaphore(m_waitObjects[kWakeSemaphore], 1, nullptr);
    // The client lock is not held here, because evaluate and keepAwake may need it to finish on
    // the worker.
    if (m_worker) ThreadManager::instance()->stopThread(&m_worker);
    {
        CriticalSectionLock lock(m_clientLock);
        releaseBacklight();
    }
    closePlatformObjects();
}

DWORD WINAPI ZanPowerControl::workerProc(LPVOID parameter)
{
    static_cast<ZanPowerControl*>(parameter)->run();
    return 0;
}

void ZanPowerControl::run()
{
    while (m_running) {
        DWORD woken = WaitForMultipleObjects(2, m_waitObjects, FALSE, m_keepAwakePeriod);
        if (!m_running) return;
        if (woken == WAIT_OBJECT_0 + kNotificationQueue) {
            readNotifications();
        } else if (woken == WAIT_TIMEOUT) {
            keepAwake();
        } else if (woken != WAIT_OBJECT_0 + kWakeSemaphore) {
            // The objects are gone: nothing is left to wait for.
            return;
        }
    }
}

void ZanPowerControl::readNotifications()
{
    // The queue is read until it is empty, with a time-out of 0, since a queue that still holds
    // messages stays signalled and would end the next wait at once.
    BYTE notification[kLongestNotification];
    DWORD size = 0;
    DWORD flags = 0;
    // The content is not needed: evaluate reads the power state itself.
    while (ReadMsgQueue(m_waitObjects[kNotificationQueue], notification, sizeof notification, &size, 0, &flags))
        evaluate();
}

void ZanPowerControl::evaluate()
{
    WCHAR name[MAX_PATH];
    DWORD flags = 0;
    if (GetSystemPowerState(name, MAX_PATH, &flags) != ERROR_SUCCESS) flags = 0;
    bool off = isOffState(flags, m_off);
    if (off == m_off) return;

    CriticalSectionLock lock(m_clientLock);
    bool everyoneAgreed = true;
    bool backlightClient = false;
    // Callbacks run under the client lock, so they must not add or remove clients: the critical
    // section admits its own thread again, and the vector would change under this loop.
    for (const Client& client : m_clients) {
        if (client.callback == nullptr) continue;
        // The call comes before the && below, so one refusal does not keep later clients from
        // being told. If m_off stays as it was, the next notification that still shows the new
        // state asks them all again.
        bool agreed = off ? client.callback->onPowerOff() : client.callback->onPowerOn();
        everyoneAgreed = everyoneAgreed && agreed;
        backlightClient = backlightClient || client.backlightLevel != 0;
    }
    if (backlightClient && !off) takeBacklight();
    if (backlightClient && off && m_backlightRequirement) {
        releaseBacklight();
        m_off = off;
        return;
    }
    if (everyoneAgreed) m_off = off;
}

void ZanPowerControl::keepAwake()
{
    if (m_off) return;
    bool wanted = false;
    {
        CriticalSectionLock lock(m_clientLock);
        wanted = std::any_of(m_clients.begin(), m_clients.end(),
            [](const Client& client) { return client.callback && client.callback->wantsKeepAwake(); });
    }
    if (wanted) SystemIdleTimerReset();
}

void ZanPowerControl::takeBacklight()
{
    // One requirement serves all clients, so further calls add nothing and a single release ends
    // it.
    if (m_backlightRequirement == nullptr)
        m_backlightRequirement = SetPowerRequirement(kBacklightDevice, D0, POWER_NAME, nullptr, 0);
}

void ZanPowerControl::releaseBacklight()
{
    if (m_backlightRequirement == nullptr) return;
    ReleasePowerRequirement(m_backlightRequirement);
    m_backlightRequirement = nullptr;
}

void ZanPowerControl::closePlatformObjects()
{
    // The request goes before its queue, so the platform never sends to a closed queue on this control's behalf.
    if (m_powerNotifications) StopPowerNotifications(m_powerNotifications);
    m_powerNotifications = nullptr;
    if (m_waitObjects[kNotificationQueue]) CloseMsgQueue(m_waitObjects[kNotificationQueue]);
    if (m_waitObjects[kWakeSemaphore]) CloseHandle(m_waitObjects[kWakeSemaphore]);
    m_waitObjects[kNotificationQueue] = nullptr;
    m_waitObjects[kWakeSemaphore] = nullptr;
}

/*
 * Combines registry notifications, the remote control queue and Bluetooth events into state bits,
 * two devices and calls to listeners. Registry callbacks update state and devices directly, while
 * a worker thread waits for the queues, the stop event and recheck requests. Whole updates run one
 * at a time under m_updateLock, which is taken before m_lock. m_lock guards bits, devices and
 * listeners; slow device lookups run without it, so getState need not wait for them. Listeners are
 * called while m_lock is held.
 */
#include "services/device/BluetoothMonitor.h"

#include "framework/base/ThreadManager.h"
#include "framework/base/CriticalSectionLock.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <platform/bluetooth.h>
#include <platform/power.h>
#include <platform/registry.h>
#include <platform/winsock.h>

namespace {

constexpr wchar_t kHardwareKey[] = L"System\\State\\Hardware";
constexpr wchar_t kStateValue[] = L"Bluetooth";
constexpr wchar_t kStereoAudioKey[] = L"Software\\Microsoft\\Bluetooth\\A2DP\\Devices\\1";
constexpr wchar_t kAudioGatewayKey[] = L"Software\\Microsoft\\Bluetooth\\AudioGateway\\Devices\\1";
constexpr wchar_t kAddressValue[] = L"Address";

constexpr DWORD kRemoteMessageSize = 24;
constexpr DWORD kEventMessageSize = 72;
constexpr DWORD kRemoteKeyMessage = 124;
constexpr size_t kLongestName = 256;
constexpr DWORD kLookupBufferSize = 16384;

// The phone book access client profile, which a paired car kit offers.
const GUID kPhonebookAccessClient = { 0x0000112E, 0x0000, 0x1000, { 0x80, 0x00, 0x00, 0x80, 0x5F, 0x9B, 0x34, 0xFB } };

struct KeyCode {
    unsigned int received;
    int given;
};
// Codes not listed, such as 71 and 74, are dropped by dispatchRemoteCommand. The last two pairs
// cross over: 75 becomes 9 and 76 becomes 8.
const KeyCode kKeyCodes[] = { { 65, 0 }, { 66, 1 }, { 67, 2 }, { 68, 3 }, { 69, 4 }, { 70, 5 }, { 72, 6 }, { 73, 7 },
    { 75, 9 }, { 76, 8 } };

// Either 0x10 or 0x20 is enough for HandsFree. For example, 0x15 is 0x1, 0x4 and 0x10 and gives
// all three bits. Reachable is not derived here; the callers add it after a lookup.
unsigned int bitsFromState(DWORD value)
{
    unsigned int bits = 0;
    if (value & 0x1) bits |= BluetoothMonitor::BluetoothOn;
    if (value & 0x4) bits |= BluetoothMonitor::StereoAudio;
    if (value & (0x10 | 0x20)) bits |= BluetoothMonitor::HandsFree;
    return bits;
}

BluetoothMonitor* monitorOf(DWORD_PTR context)
{
    return reinterpret_cast<BluetoothMonitor*>(context);
}

// Whether the device answers a service search for the profile; it may take seconds while it is out of range.
bool answersLookup(std::uint64_t address)
{
    wchar_t context[32];
    // The address is written from its highest used byte down: 0x112233445566 becomes
    // "(11:22:33:44:55:66)", 19 characters that fit the buffer with their terminator.
    std::swprintf(context, 32, L"(%02x:%02x:%02x:%02x:%02x:%02x)", static_cast<unsigned>((address >> 40) & 0xFF),
        static_cast<unsigned>((address >> 32) & 0xFF), static_cast<unsigned>((address >> 24) & 0xFF),
        static_cast<unsigned>((address >> 16) & 0xFF), static_cast<unsigned>((address >> 8) & 0xFF),
        static_cast<unsigned>(address & 0xFF));
    // A copy, because the query takes a pointer to a GUID that is not const.
    GUID serviceClass = kPhonebookAccessClient;
    WSAQUERYSETW query {};
    query.dwSize = sizeof query;
    query.lpServiceClassId = &serviceClass;
    query.dwNameSpace = NS_BTH;
    query.lpszContext = context;
    HANDLE lookup = nullptr;
    if (WSALookupServiceBeginW(&query, LUP_RES_SERVICE, &lookup) != 0) return false;
    std::vector<BYTE> buffer(kLookupBufferSize);
    DWORD size = kLookupBufferSize;
    // One result is enough. A result that does not fit the buffer makes the call fail and counts
    // as no answer.
    bool answered = WSALookupServiceNextW(lookup, 0, &size, reinterpret_cast<LPWSAQUERYSETW>(buffer.data())) == 0;
    // Each lookup that began must be ended, whether or not it found something.
    WSALookupServiceEnd(lookup);
    return answered;
}

} // namespace

BluetoothMonitor::BluetoothMonitor()
{
    // The lock comes first, because a callback may arrive as soon as the notifications are
    // registered, and it takes this lock.
    InitializeCriticalSection(&m_lock);
    // Each step on its own: one that fails leaves only its own input silent.
    registerNotifications();
    openAvrcpQueue();
    openEventQueue();
    // The socket layer comes before the first reachability lookup.
    startWinsock();
    // Read after the notifications were registered, so a change made in between still brings a
    // callback.
    readDevices();
    // Needs the devices just read, since reachability is looked up by their addresses.
    readInitialState();
    // Comes last, because the worker copies the queue handles once when it begins.
    startThread();
}

BluetoothMonitor::~BluetoothMonitor()
{
    // The thread and the callbacks use the lock, so they must be gone before it is deleted.
    stop();
    DeleteCriticalSection(&m_lock);
}

bool BluetoothMonitor::registerNotifications()
{
    struct Watch {
        const wchar_t* key;
        const wchar_t* value;
        REGISTRYNOTIFYCALLBACK callback;
    };
    const Watch watches[3] = { { kHardwareKey, kStateValue, onHardwareNotification },
        { kStereoAudioKey, kAddressValue, onAddressNotification },
        { kAudioGatewayKey, kAddressValue, onAddressNotification } };
    bool all = true;
    for (int index = 0; index < 3; ++index) {
        if (FAILED(RegistryNotifyCallback(HKEY_LOCAL_MACHINE, watches[index].key, watches[index].value,
                watches[index].callback, reinterpret_cast<DWORD_PTR>(this), nullptr, &m_notifications[index]))) {
            // Null tells stop that there is nothing to close for this entry.
            m_notifications[index] = nullptr;
            all = false;
        }
    }
    return all;
}

bool BluetoothMonitor::openAvrcpQueue()
{
    // The zero sets no limit on the number of messages, and TRUE opens the queue for reading. The
    // flag lets the queue exist while nobody has the writing end open.
    MSGQUEUEOPTIONS options { sizeof(MSGQUEUEOPTIONS), MSGQUEUE_ALLOW_BROKEN, 0, kRemoteMessageSize, TRUE };
    m_avrcpQueue = CreateMsgQueue(velmora::platform::bluetoothRemoteControlQueue, &options);
    return m_avrcpQueue != nullptr;
}

bool BluetoothMonitor::openEventQueue()
{
    MSGQUEUEOPTIONS options { sizeof(MSGQUEUEOPTIONS), MSGQUEUE_ALLOW_BROKEN, 0, kEventMessageSize, TRUE };
    // This queue needs no name, because its handle is passed straight to the Bluetooth
    // notification request.
    m_eventQueue = CreateMsgQueue(nullptr, &options);
    if (!m_eventQueue) return false;
    m_bluetoothNotifications = RequestBluetoothNotifications(BTE_CLASS_CONNECTIONS | BTE_CLASS_DEVICE, m_eventQueue);
    return m_bluetoothNotifications != nullptr;
}

// Reads the address from the given key and then the name from the key of that address. Failure to
// get a valid address gives a default Device; a missing name still gives a device with its
// address.
BluetoothMonitor::Device BluetoothMonitor::readDevice(const wchar_t* key)
{
    Device device;
    HKEY opened = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, &opened) != ERROR_SUCCESS) return device;
    DWORD type = 0;
    std::uint64_t address = 0;
    DWORD size = sizeof address;
    LONG result = RegQueryValueExW(opened, kAddressValue, nullptr, &type, reinterpret_cast<BYTE*>(&address), &size);
    RegCloseKey(opened);
    // Any other type or size counts as no device.
    if (result != ERROR_SUCCESS || type != REG_BINARY || size != sizeof address || address == 0) return device;
    device.address = address;
    wchar_t nameKey[64];
    // The address is padded to 12 hex digits: 0x1122334455 becomes "001122334455".
    std::swprintf(nameKey, 64, L"Software\\Microsoft\\Bluetooth\\Device\\%012llx",
        static_cast<unsigned long long>(address));
    wchar_t name[kLongestName + 1] = {};
    if (SUCCEEDED(RegistryGetString(HKEY_LOCAL_MACHINE, nameKey, L"name", name, kLongestName + 1))) device.name = name;
    return device;
}

void BluetoothMonitor::readDevices()
{
    std::lock_guard<std::mutex> update(m_updateLock);
    // The registry is read before m_lock is taken, so getDevice does not wait for it, and both
    // devices are then replaced together.
    Device stereoAudio = readDevice(kStereoAudioKey);
    Device audioGateway = readDevice(kAudioGatewayKey);
    CriticalSectionLock hold(m_lock);
    m_stereoAudio = stereoAudio;
    m_audioGateway = audioGateway;
}

// Sets the first state without telling listeners. A missing value counts as 0, so no bit is set.
void BluetoothMonitor::readInitialState()
{
    DWORD value = 0;
    bool present = SUCCEEDED(RegistryGetDWORD(HKEY_LOCAL_MACHINE, kHardwareKey, kStateValue, &value));
    std::lock_guard<std::mutex> update(m_updateLock);
    Device stereoAudio;
    Device audioGateway;
    {
        // Copies are taken so that the lookup below can run without m_lock.
        CriticalSectionLock hold(m_lock);
        stereoAudio = m_stereoAudio;
        audioGateway = m_audioGateway;
    }
    unsigned int bits = present ? bitsFromState(value) : 0;
    if (isReachable(bits, stereoAudio, audioGateway)) bits |= Reachable;
    CriticalSectionLock hold(m_lock);
    m_stateBits = bits;
}

bool BluetoothMonitor::startWinsock()
{
    WSADATA data;
    // Remembered so that stop calls WSACleanup only for a startup that succeeded.
    m_winsockStarted = WSAStartup(MAKEWORD(2, 2), &data) == 0;
    return m_winsockStarted;
}

bool BluetoothMonitor::startThread()
{
    // Both events reset themselves when a wait takes them, so several refresh requests made before
    // the worker wakes lead to one recheck.
    m_stopEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    m_recheckEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    // If only one event could be made, stopThread still closes it.
    if (!m_stopEvent || !m_recheckEvent) return false;
    if (FAILED(ThreadManager::instance()->startThread(workerProcedure, &m_thread, this))) m_thread = nullptr;
    return m_thread != nullptr;
}

void BluetoothMonitor::stopThread()
{
    if (m_thread) {
        // Signalled before stopThread is called, so that work leaves its endless wait.
        SetEvent(m_stopEvent);
        ThreadManager::instance()->stopThread(&m_thread);
        m_thread = nullptr;
    }
    // The events are closed only after the thread, which waits on them, has been dealt with.
    for (HANDLE* event : { &m_stopEvent, &m_recheckEvent }) {
        if (*event) CloseHandle(*event);
        *event = nullptr;
    }
}

void BluetoothMonitor::stop()
{
    // An explicit stop is followed by the one in the destructor, which must then do nothing.
    if (m_stopped) return;
    m_stopped = true;
    {
        CriticalSectionLock hold(m_lock);
        // Listeners are called under this lock, so an update still running afterwards finds an
        // empty list.
        m_listeners.clear();
    }
    // The worker waits on the queue handles, so it ends before they are closed.
    stopThread();
    // Closing waits for a callback that is running, so none is left once this returns; a running one may still
    // look a device up, so the socket layer ends after them.
    for (HREGNOTIFY& notification : m_notifications) {
        if (notification) RegistryCloseNotification(notification);
        notification = nullptr;
    }
    if (m_winsockStarted) WSACleanup();
    m_winsockStarted = false;
    if (m_avrcpQueue) CloseMsgQueue(m_avrcpQueue);
    // The notifications end before the queue they are written to is closed.
    if (m_bluetoothNotifications) StopBluetoothNotifications(m_bluetoothNotifications);
    if (m_eventQueue) CloseMsgQueue(m_eventQueue);
    m_avrcpQueue = m_bluetoothNotifications = m_eventQueue = nullptr;
}

unsigned int BluetoothMonitor::getState()
{
    CriticalSectionLock hold(m_lock);
    return m_stateBits;
}

void BluetoothMonitor::getDevice(int kind, std::uint64_t* address, std::wstring* name)
{
    CriticalSectionLock hold(m_lock);
    const Device none;
    // An unknown kind gives the values of a default Device. Either out pointer may be null.
    const Device& device = kind == StereoAudioDevice ? m_stereoAudio : kind == AudioGatewayDevice ? m_audioGateway : none;
    if (address) *address = device.address;
    if (name) *name = device.name;
}

void BluetoothMonitor::addListener(IBluetoothListener* listener)
{
    if (!listener) return;
    CriticalSectionLock hold(m_lock);
    // Adding a listener twice has no effect, so it is called once per change.
    if (std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end()) m_listeners.push_back(listener);
}

void BluetoothMonitor::removeListener(IBluetoothListener* listener)
{
    if (!listener) return;
    // Listener calls hold this lock, so a removal from another thread waits for a running call to
    // end. A listener may also remove itself from inside a call, because the owning thread can
    // enter a critical section again.
    CriticalSectionLock hold(m_lock);
    std::erase(m_listeners, listener);
}

void BluetoothMonitor::requestRefresh()
{
    // Only wakes the worker, which runs recheck; the caller does not wait for the lookup.
    if (m_recheckEvent) SetEvent(m_recheckEvent);
}

// A device is looked up only when its profile bit is set and its address is known. The first
// answer decides, so the audio gateway is not searched for when the stereo device has answered.
// Callers must not hold m_lock, as a lookup may take seconds.
bool BluetoothMonitor::isReachable(unsigned int bits, const Device& stereoAudio, const Device& audioGateway) const
{
    if ((bits & StereoAudio) && stereoAudio.address != 0 && answersLookup(stereoAudio.address)) return true;
    return (bits & HandsFree) && audioGateway.address != 0 && answersLookup(audioGateway.address);
}

// The caller holds m_lock, which protects the list while it is copied.
void BluetoothMonitor::tellStateChanged(unsigned int oldBits, unsigned int newBits)
{
    // A copy: a listener may leave while it is told.
    std::vector<IBluetoothListener*> listeners = m_listeners;
    for (IBluetoothListener* listener : listeners)
        listener->onStateChanged(oldBits, newBits);
}

// Builds the bits anew from the registry value; when the value is absent or malformed they become
// 0, which also rules out Reachable.
void BluetoothMonitor::onHardwareStateChanged(bool present, DWORD value)
{
    std::lock_guard<std::mutex> update(m_updateLock);
    Device stereoAudio;
    Device audioGateway;
    {
        CriticalSectionLock hold(m_lock);
        stereoAudio = m_stereoAudio;
        audioGateway = m_audioGateway;
    }
    unsigned int bits = present ? bitsFromState(value) : 0;
    if (isReachable(bits, stereoAudio, audioGateway)) bits |= Reachable;
    CriticalSectionLock hold(m_lock);
    // m_updateLock is still held, so no other update has changed the bits since this one began.
    unsigned int oldBits = m_stateBits;
    m_stateBits = bits;
    if (bits != oldBits) tellStateChanged(oldBits, bits);
}

void BluetoothMonitor::onDevicesChanged()
{
    std::lock_guard<std::mutex> update(m_updateLock);
    Device stereoAudio = readDevice(kStereoAudioKey);
    Device audioGateway = readDevice(kAudioGatewayKey);
    // Tells listeners what changed: 1 for the stereo audio device, 2 for the audio gateway, 3 for
    // both.
    unsigned int mask = 0;
    unsigned int bits;
    {
        CriticalSectionLock hold(m_lock);
        if (!(stereoAudio == m_stereoAudio)) mask |= 1;
        if (!(audioGateway == m_audioGateway)) mask |= 2;
        // The old Reachable bit belonged to the old devices, so it is dropped and looked up again;
        // the other bits stay.
        bits = m_stateBits & ~Reachable;
    }
    // A notification that changed neither device costs no lookup and reaches no listener.
    if (mask == 0) return;
    if (isReachable(bits, stereoAudio, audioGateway)) bits |= Reachable;
    CriticalSectionLock hold(m_lock);
    // Devices and bits are stored before anyone is told, so a listener that asks back gets the new
    // values. The state change, if there is one, is told before the device change.
    m_stereoAudio = stereoAudio;
    m_audioGateway = audioGateway;
    unsigned int oldBits = m_stateBits;
    m_stateBits = bits;
    if (bits != oldBits) tellStateChanged(oldBits, bits);
    std::vector<IBluetoothListener*> listeners = m_listeners;
    for (IBluetoothListener* listener : listeners)
        listener->onDevicesChanged(mask);
}

void BluetoothMonitor::recheck()
{
    std::lock_guard<std::mutex> update(m_updateLock);
    Device stereoAudio;
    Device audioGateway;
    unsigned int bits;
    {
        CriticalSectionLock hold(m_lock);
        stereoAudio = m_stereoAudio;
        audioGateway = m_audioGateway;
        // The profile bits come from the stored state, not from the registry; only reachability is
        // found out anew.
        bits = m_stateBits & ~Reachable;
    }
    if (isReachable(bits, stereoAudio, audioGateway)) bits |= Reachable;
    CriticalSectionLock hold(m_lock);
    unsigned int oldBits = m_stateBits;
    m_stateBits = bits;
    // Told also when nothing changed: the asker wants the answer.
    tellStateChanged(oldBits, bits);
}

// Passes a known key on under its own number and ignores an unknown one. The list is copied, so a
// listener may remove itself during the call.
void BluetoothMonitor::dispatchRemoteCommand(unsigned int received)
{
    for (const KeyCode& key : kKeyCodes) {
        if (key.received != received) continue;
        CriticalSectionLock hold(m_lock);
        std::vector<IBluetoothListener*> listeners = m_listeners;
        for (IBluetoothListener* listener : listeners)
            listener->onRemoteCommand(key.given);
        return;
    }
}

void BluetoothMonitor::drainRemoteCommands()
{
    // 24 bytes make 6 DWORDs, of which only the first two are used.
    DWORD message[kRemoteMessageSize / sizeof(DWORD)];
    DWORD read = 0;
    DWORD flags = 0;
    // Until the queue is empty or a message of another size comes.
    while (ReadMsgQueue(m_avrcpQueue, message, sizeof message, &read, 0, &flags) && read == kRemoteMessageSize) {
        // The key code is the low half of the second DWORD: 0x00010044 gives 0x44, which is 68 and
        // reaches the listeners as 3.
        if (message[0] == kRemoteKeyMessage) dispatchRemoteCommand(message[1] & 0xFFFF);
    }
}

// The contents are dropped. Reading is still needed, because the queue stays signalled while it
// holds messages and the wait in work would return at once again and again. The timeout of 0 ends
// the loop when the queue is empty.
void BluetoothMonitor::drainEvents()
{
    BYTE event[kEventMessageSize];
    DWORD read = 0;
    DWORD flags = 0;
    while (ReadMsgQueue(m_eventQueue, event, sizeof event, &read, 0, &flags)) {
    }
}

void BluetoothMonitor::onHardwareNotification(HREGNOTIFY, DWORD_PTR context, const PBYTE data, const UINT size)
{
    DWORD value = 0;
    // Missing data or another size is passed on as an absent value.
    bool present = data && size == sizeof value;
    if (present) std::memcpy(&value, data, sizeof value);
    monitorOf(context)->onHardwareStateChanged(present, value);
}

void BluetoothMonitor::onAddressNotification(HREGNOTIFY, DWORD_PTR context, const PBYTE, const UINT)
{
    // The data is not used, because onDevicesChanged reads both devices again and finds out itself
    // which one changed.
    monitorOf(context)->onDevicesChanged();
}

DWORD WINAPI BluetoothMonitor::workerProcedure(LPVOID monitor)
{
    static_cast<BluetoothMonitor*>(monitor)->work();
    return 0;
}

void BluetoothMonitor::work()
{
    // Only the inputs that exist are waited for.
    HANDLE handles[4];
    DWORD count = 0;
    // When several handles are signalled, the wait reports the lowest index, so the stop event
    // wins from the first place.
    handles[count++] = m_stopEvent;
    HANDLE avrcp = m_avrcpQueue;
    HANDLE events = m_eventQueue;
    if (avrcp) handles[count++] = avrcp;
    if (events) handles[count++] = events;
    handles[count++] = m_recheckEvent;
    for (;;) {
        DWORD result = WaitForMultipleObjects(count, handles, FALSE, INFINITE);
        // WAIT_FAILED is above this range too, so a broken wait ends the thread instead of
        // spinning.
        if (result >= WAIT_OBJECT_0 + count) return;
        // The handle is compared rather than the index, since positions shift when a queue is
        // absent: without the remote control queue, the recheck event is at 2 instead of 3.
        HANDLE signalled = handles[result - WAIT_OBJECT_0];
        if (signalled == m_stopEvent) return;
        if (signalled == avrcp)
            drainRemoteCommands();
        else if (signalled == events)
            drainEvents();
        else
            recheck();
    }
}

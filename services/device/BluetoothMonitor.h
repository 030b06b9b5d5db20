// Follows the phone's Bluetooth: the state bits (on, stereo audio connected, hands-free connected, the paired
// device can be reached), the paired stereo-audio and audio-gateway devices, and the remote-control keys a car kit
// sends; tells its listeners. One exists, made by the application object and stopped at its teardown.
#pragma once

#include "framework/base/IZanThread.h"
#include "services/device/IBluetoothListener.h"

#include <cstdint>
#include <mutex>
#include <platform/kernel.h>
#include <platform/shell.h>
#include <string>
#include <vector>

class BluetoothMonitor {
public:
    enum StateBit : unsigned int { BluetoothOn = 1, StereoAudio = 2, HandsFree = 4, Reachable = 8 };
    enum DeviceKind { StereoAudioDevice = 1, AudioGatewayDevice = 2 };

    // Each set-up step is tried on its own: a missing remote-control queue does not stop the readings.
    BluetoothMonitor();
    // Stops first when stop was not called.
    ~BluetoothMonitor();
    BluetoothMonitor(const BluetoothMonitor&) = delete;
    BluetoothMonitor& operator=(const BluetoothMonitor&) = delete;

    unsigned int getState();
    // Kind 1 the stereo-audio device, 2 the audio gateway; any other kind gives 0 and an empty name.
    void getDevice(int kind, std::uint64_t* address, std::wstring* name);
    void addListener(IBluetoothListener* listener);
    void removeListener(IBluetoothListener* listener);
    // The worker looks again whether the paired device can be reached and tells the listeners.
    void requestRefresh();
    // Ends the listeners, the worker, the socket layer, the notifications and the queues; no callback runs after.
    void stop();

private:
    struct Device {
        std::uint64_t address = 0;
        std::wstring name;
        bool operator==(const Device&) const = default;
    };

    bool registerNotifications();
    bool openAvrcpQueue();
    bool openEventQueue();
    void readDevices();
    void readInitialState();
    bool startWinsock();
    bool startThread();
    void stopThread();

    static Device readDevice(const wchar_t* key);
    // Bit 8 for these bits and devices; asks the devices without holding the lock the UI thread reads.
    bool isReachable(unsigned int bits, const Device& stereoAudio, const Device& audioGateway) const;
    void onHardwareStateChanged(bool present, DWORD value);
    void onDevicesChanged();
    void recheck();
    void drainRemoteCommands();
    void drainEvents();
    void dispatchRemoteCommand(unsigned int received);
    void tellStateChanged(unsigned int oldBits, unsigned int newBits);

    static void onHardwareNotification(HREGNOTIFY, DWORD_PTR monitor, const PBYTE data, const UINT size);
    static void onAddressNotification(HREGNOTIFY, DWORD_PTR monitor, const PBYTE data, const UINT size);
    static DWORD WINAPI workerProcedure(LPVOID monitor);
    void work();

    CRITICAL_SECTION m_lock;
    std::vector<IBluetoothListener*> m_listeners;
    HREGNOTIFY m_notifications[3] = {};
    HANDLE m_avrcpQueue = nullptr;
    HANDLE m_eventQueue = nullptr;
    HANDLE m_bluetoothNotifications = nullptr;
    HANDLE m_stopEvent = nullptr;
    HANDLE m_recheckEvent = nullptr;
    IZanThread* m_thread = nullptr;
    unsigned int m_stateBits = 0;
    Device m_stereoAudio;
    Device m_audioGateway;
    // Serialises the updates (read, look up, apply), so the slow lookup runs outside m_lock.
    std::mutex m_updateLock;
    bool m_winsockStarted = false;
    bool m_stopped = false;
};

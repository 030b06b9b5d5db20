// Hears the Bluetooth monitor: state bits, remote-control keys and changed paired devices. Called on the monitor's
// threads while its lock is held, so a listener only records what it heard.
#pragma once

class IBluetoothListener {
public:
    virtual void onStateChanged(unsigned int /*oldBits*/, unsigned int /*newBits*/) {}
    virtual void onRemoteCommand(int /*code*/) {}
    // mask: 1 the stereo-audio device changed, 2 the audio-gateway device changed.
    virtual void onDevicesChanged(unsigned int /*mask*/) {}

protected:
    ~IBluetoothListener() = default;
};

// A client of the power control, asked on the power control's worker thread with the client lock held: answers must
// come quickly and never wait for a thread that may be adding or removing clients.
#pragma once

class IZanPowerControlCallback {
public:
    // Asked once per keep-awake period: true keeps the device from idling.
    virtual bool wantsKeepAwake() = 0;
    // The device went to an off or idle state; false makes the power control ask again at the next notification.
    virtual bool onPowerOff() { return true; }
    // The device came back; false makes the power control ask again at the next notification.
    virtual bool onPowerOn() { return true; }

protected:
    ~IZanPowerControlCallback() = default;
};

// Hears the phone's call events; called on the platform's notification thread while the monitor's lock is held, so
// a listener only records what happened.
#pragma once

class IPhoneCallListener {
public:
    virtual void onMissedCall() = 0;
    virtual void onIncomingCall() = 0;
    virtual void onOutgoingCall() = 0;
    virtual void onCallEnded() = 0;

protected:
    ~IPhoneCallListener() = default;
};

// Hears that the number of missed calls shown changed.
#pragma once

class IPhoneCallLogListener {
public:
    virtual void onMissedCallCountChanged(int count) = 0;

protected:
    ~IPhoneCallLogListener() = default;
};

// Hears from the external-power monitor that external power was connected or removed.
#pragma once

class IACPowerListener {
public:
    virtual void onACPowerChange(bool onExternalPower) = 0;

protected:
    ~IACPowerListener() = default;
};

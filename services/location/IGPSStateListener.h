// Told after every new position; reads it back through GPS::getPosition.
#pragma once

class IGPSStateListener {
public:
    virtual ~IGPSStateListener() = default;
    // 0 takes the listener out of the GPS's set.
    virtual int onGPSUpdate() = 0;
};

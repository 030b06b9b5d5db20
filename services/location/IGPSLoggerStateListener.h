// Told of every state change of a track logger, on the thread that changed it (mostly the GPS thread).
#pragma once

class IGPSLoggerStateListener {
public:
    virtual ~IGPSLoggerStateListener() = default;
    virtual void onLoggerStateChanged(int newState, int oldState) = 0;
};

// The interface of both players: times in 100-ns units, volumes in hundredths of a decibel (0 full, -10000 silent).
#pragma once

#include <platform/types.h>

class MediaPlayer {
public:
    enum Kind { GraphKind = 0, ControlKind = 1 };
    enum State : LONG { Stopped = 0, Paused = 1, Running = 2 };
    enum VideoMode : LONG { FullScreen = 0, OwnSize = 1, Square375 = 2 };

    virtual HRESULT pause() = 0;
    virtual HRESULT play() = 0;
    virtual HRESULT setPosition(LONGLONG position) = 0;
    virtual HRESULT getPosition(LONGLONG* position) = 0;
    virtual HRESULT setVolume(LONG volume) = 0;
    virtual HRESULT getVolume(LONG* volume) = 0;
    virtual HRESULT getDuration(LONGLONG* duration) = 0;
    virtual HRESULT setVideoWindow(LONG mode) = 0;
    virtual HRESULT getState(LONG* state) = 0;
    virtual int getKind() = 0;
    // Registers the player's listener for the concurrency service's notify message.
    virtual HRESULT registerNotify() = 0;
    // Only MediaEngine::releasePlayer calls it: that is the one way a player goes away.
    virtual void destroy() = 0;

protected:
    virtual ~MediaPlayer() = default;
};

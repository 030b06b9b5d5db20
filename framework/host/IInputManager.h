// The input manager as the window procedure and the frame loop reach it: the main thread queues key, character
// and stylus input under the manager's own lock, and the UI thread delivers it once a frame.
#pragma once

#include <platform/types.h>

class IInputManager {
public:
    // Main thread.
    virtual void onKeyDown(UINT virtualKey, int repeat) = 0;
    virtual void onKeyUp(UINT virtualKey) = 0;
    virtual void onChar(WORD character) = 0;
    virtual void onPointerDown(POINT point) = 0;
    virtual void onPointerMove(POINT point) = 0;
    virtual void onPointerUp(POINT point) = 0;
    virtual void onDoubleTap(POINT point) = 0;
    // UI thread, first thing in every frame.
    virtual void dispatch() = 0;

protected:
    virtual ~IInputManager() = default;
};

// What an image button tells its owner. Every operation does nothing unless the owner overrides it. The button may
// be released from onClick and onLongPress, which come last in their press; not from the others.
#pragma once

#include <platform/types.h>

class ZanUIComponentButton;

class IZanUIComponentButtonListener {
public:
    virtual void onClick(ZanUIComponentButton* button) { }
    // Latch and toggle buttons: the new state (1 on).
    virtual void onStateChanged(ZanUIComponentButton* button, UINT state) { }
    virtual void onPressed(ZanUIComponentButton* button) { }
    virtual void onReleased(ZanUIComponentButton* button) { }
    // The stylus came back into a pressed push button, or left it.
    virtual void onReentered(ZanUIComponentButton* button) { }
    virtual void onLeft(ZanUIComponentButton* button) { }
    // Held for 500 ms of frames; the time is that of the frame before.
    virtual void onLongPress(ZanUIComponentButton* button, DWORD time) { }

protected:
    virtual ~IZanUIComponentButtonListener() = default;
};

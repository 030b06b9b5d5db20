// What the input manager delivers to: every scene-graph node is one. A listener sets *handled to keep the event
// from older listeners.
#pragma once

#include <platform/types.h>

class IZanUIInputListener {
public:
    // Key slots.
    static constexpr UINT kKeyEnter = 0;
    static constexpr UINT kKeyUp = 1;
    static constexpr UINT kKeyDown = 2;
    static constexpr UINT kKeyLeft = 3;
    static constexpr UINT kKeyRight = 4;
    static constexpr UINT kKeySlotCount = 19;
    // Key states.
    static constexpr UINT kKeyPressed = 1;
    static constexpr UINT kKeyReleased = 2;
    // Touch types.
    static constexpr UINT kTouchPressed = 1;
    static constexpr UINT kTouchDragEnded = 2;
    static constexpr UINT kTouchDrag = 3;
    static constexpr UINT kTouchTap = 4;
    static constexpr UINT kTouchDoubleTap = 5;

    // A key slot; state pressed (also each repeat) or released.
    virtual void onKey(UINT key, UINT state, bool* handled) = 0;
    // The point in window pixels; the time is the tick count when the message arrived.
    virtual void onTouch(UINT type, const POINT* point, DWORD time, bool* handled) = 0;
    // One UTF-16 code unit.
    virtual void onChar(WCHAR character, bool* handled) = 0;
    // Keys and touches reach only a listener that accepts input; characters reach it either way.
    virtual bool isInputEnabled() const = 0;

protected:
    virtual ~IZanUIInputListener() = default;
};

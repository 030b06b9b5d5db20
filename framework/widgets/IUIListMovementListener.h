// Hears where a scrollable list stands, every frame: its view height (16.16), its content height and its offset
// (64-bit 16.16).
#pragma once

#include <cstdint>
#include <platform/types.h>

class IUIListMovementListener {
public:
    virtual void onListMoved(LONG viewHeight, std::int64_t contentHeight, std::int64_t offset) = 0;

protected:
    virtual ~IUIListMovementListener() = default;
};

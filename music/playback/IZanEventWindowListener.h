// Hears one message number of the event window, on the main thread.
#pragma once

#include <platform/types.h>

class IZanEventWindowListener {
public:
    virtual void onWindowMessage(UINT message, WPARAM wParam, LPARAM lParam) = 0;

protected:
    virtual ~IZanEventWindowListener() = default;
};

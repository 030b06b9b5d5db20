// The target of a deferred call that may ask for the next pending call at once.
#pragma once

#include <platform/types.h>

class IZanTaskListenerEx {
public:
    // Non-zero: run the next pending call without the queue's pause.
    virtual INT onTask(LPVOID parameter, WORD slot) = 0;
    virtual ~IZanTaskListenerEx() = default;
};

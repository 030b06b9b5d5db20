// The target of a deferred call.
#pragma once

#include <platform/types.h>

class IZanTaskListener {
public:
    virtual void onTask(LPVOID parameter, WORD slot) = 0;
    virtual ~IZanTaskListener() = default;
};

// One platform thread as the thread registry hands it out.
#pragma once

#include <platform/types.h>

class IZanThread {
public:
    virtual HRESULT start(LPVOID parameter) = 0;
    // Waits for the thread to end, at most timeout milliseconds (INFINITE: no limit).
    virtual HRESULT Stop(DWORD timeout) = 0;
    virtual DWORD getThreadId() = 0;
    virtual ~IZanThread() = default;
};

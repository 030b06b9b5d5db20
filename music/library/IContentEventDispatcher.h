// A set of content-event listeners, each held once and called in the order they were added.
#pragma once

#include "music/library/ContentEvents.h"

#include <platform/kernel.h>
#include <vector>

class IContentEventDispatcher {
public:
    IContentEventDispatcher();
    ~IContentEventDispatcher();
    IContentEventDispatcher(const IContentEventDispatcher&) = delete;
    IContentEventDispatcher& operator=(const IContentEventDispatcher&) = delete;

    // A null listener and one already present are ignored.
    void addListener(IContentEventListener* listener);
    void removeListener(IContentEventListener* listener);
    // Calls every listener with the lock held; a listener removed during the call (on this thread) is not called.
    void dispatch(int code, void* data);

private:
    CRITICAL_SECTION m_lock;
    std::vector<IContentEventListener*> m_listeners;
};

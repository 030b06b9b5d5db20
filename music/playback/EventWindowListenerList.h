// The listeners of one message number of the event window, in the order of their registration.
#pragma once

#include "music/playback/IZanEventWindowListener.h"

#include <platform/kernel.h>
#include <vector>

class EventWindowListenerList {
public:
    EventWindowListenerList();
    ~EventWindowListenerList();
    EventWindowListenerList(const EventWindowListenerList&) = delete;
    EventWindowListenerList& operator=(const EventWindowListenerList&) = delete;

    // Appends a listener unless it is listed already; a null one is ignored.
    void add(IZanEventWindowListener* listener);
    void remove(IZanEventWindowListener* listener);
    // Calls every listener under the list's lock. A listener may add and remove listeners, itself included,
    // while it runs: one removed is not called again, one added hears the next message.
    void dispatch(UINT message, WPARAM wParam, LPARAM lParam);

private:
    void dropRemoved();

    CRITICAL_SECTION m_lock;
    // A listener removed while the list is being walked leaves a null entry until the walk ends.
    std::vector<IZanEventWindowListener*> m_listeners;
    int m_walks = 0;
};

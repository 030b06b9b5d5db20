/*
 * Keeps listener pointers that it does not own and passes messages to them in order. One lock
 * covers changes and walks, and the walk counter tells remove() whether entries may be erased at
 * once or must wait for the outermost dispatch to end.
 */
#include "music/playback/EventWindowListenerList.h"

#include "framework/base/CriticalSectionLock.h"

#include <algorithm>

EventWindowListenerList::EventWindowListenerList()
{
    InitializeCriticalSection(&m_lock);
}

EventWindowListenerList::~EventWindowListenerList()
{
    DeleteCriticalSection(&m_lock);
}

void EventWindowListenerList::add(IZanEventWindowListener* listener)
{
    if (listener == nullptr) return;
    CriticalSectionLock guard(m_lock);
    if (std::find(m_listeners.begin(), m_listeners.end(), listener) != m_listeners.end()) return;
    m_listeners.push_back(listener);
}

void EventWindowListenerList::remove(IZanEventWindowListener* listener)
{
    if (listener == nullptr) return;
    CriticalSectionLock guard(m_lock);
    if (m_walks > 0) {
        // Erasing here would shift the entries: if the listener at index 0 removed itself, the
        // next one would move to 0 and be skipped.
        std::replace(m_listeners.begin(), m_listeners.end(), listener, static_cast<IZanEventWindowListener*>(nullptr));
        return;
    }
    std::erase(m_listeners, listener);
}

void EventWindowListenerList::dispatch(UINT message, WPARAM wParam, LPARAM lParam)
{
    CriticalSectionLock guard(m_lock);
    ++m_walks;
    // By index: a listener that registers another may move the entries.
    const size_t count = m_listeners.size();
    for (size_t index = 0; index < count; ++index) {
        if (IZanEventWindowListener* listener = m_listeners[index]) listener->onWindowMessage(message, wParam, lParam);
    }
    // A nested dispatch brings the counter from 2 to 1 and leaves the null entries to the outer
    // walk.
    if (--m_walks == 0) dropRemoved();
}

void EventWindowListenerList::dropRemoved()
{
    std::erase(m_listeners, nullptr);
}

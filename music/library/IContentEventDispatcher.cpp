#include "music/library/IContentEventDispatcher.h"

#include "framework/base/CriticalSectionLock.h"

#include <algorithm>

IContentEventDispatcher::IContentEventDispatcher()
{
    InitializeCriticalSection(&m_lock);
}

IContentEventDispatcher::~IContentEventDispatcher()
{
    DeleteCriticalSection(&m_lock);
}

void IContentEventDispatcher::addListener(IContentEventListener* listener)
{
    if (!listener) return;
    CriticalSectionLock lock(m_lock);
    if (std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
        m_listeners.push_back(listener);
}

void IContentEventDispatcher::removeListener(IContentEventListener* listener)
{
    CriticalSectionLock lock(m_lock);
    auto found = std::find(m_listeners.begin(), m_listeners.end(), listener);
    if (found != m_listeners.end()) m_listeners.erase(found);
}

void IContentEventDispatcher::dispatch(int code, void* data)
{
    CriticalSectionLock lock(m_lock);
    // A copy, checked against the live list before each call: a listener may add or remove listeners on this
    // thread (the lock is recursive), and one removed meanwhile must not be called.
    std::vector<IContentEventListener*> listeners = m_listeners;
    for (IContentEventListener* listener : listeners) {
        if (std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end()) continue;
        listener->onContentEvent(code, data);
    }
}

// An object whose events go to a dispatcher it does not own.
#pragma once

#include "music/library/IContentEventDispatcher.h"

class IContentEventProvider {
public:
    explicit IContentEventProvider(IContentEventDispatcher* dispatcher)
        : m_dispatcher(dispatcher)
    {
    }

protected:
    void sendContentEvent(int code, void* data)
    {
        if (m_dispatcher) m_dispatcher->dispatch(code, data);
    }

    IContentEventDispatcher* m_dispatcher;
};

// A callback that calls one member function of its owner. The owner is not owned: an owner that goes away stops
// its running effects first.
#pragma once

#include "framework/ui/IZanUIEffectCallback.h"

template <typename T> class ZanUIEffectCallback : public IZanUIEffectCallback {
public:
    using Handler = void (T::*)(int event, ZanUIEffect* effect);

    ZanUIEffectCallback(T* owner, Handler handler)
        : m_owner(owner)
        , m_handler(handler)
    {
    }

    void onEffectEvent(int event, ZanUIEffect* effect) override { (m_owner->*m_handler)(event, effect); }

private:
    T* m_owner;
    Handler m_handler;
};

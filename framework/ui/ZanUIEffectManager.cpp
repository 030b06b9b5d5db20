#include "framework/ui/ZanUIEffectManager.h"

#include "framework/base/CriticalSectionLock.h"
#include "framework/ui/TickTime.h"
#include "framework/ui/ZanUIInterpolationEffect.h"
#include "framework/ui/ZanUITimerEffect.h"

#include <new>

HRESULT ZanUIEffectManager::create(ZanUIEffectManager** manager)
{
    if (manager == nullptr) return E_POINTER;
    *manager = new (std::nothrow) ZanUIEffectManager;
    return *manager ? S_OK : E_OUTOFMEMORY;
}

ZanUIEffectManager::ZanUIEffectManager()
    : m_clock(GetTickCount())
    , m_uiThread(GetCurrentThreadId())
{
    InitializeCriticalSection(&m_lock);
}

ZanUIEffectManager::~ZanUIEffectManager()
{
    DeleteCriticalSection(&m_lock);
}

HRESULT ZanUIEffectManager::add(ZanUIEffect* effect, ZanUIEffect** handle)
{
    if (effect == nullptr) return E_OUTOFMEMORY;
    {
        CriticalSectionLock lock(m_lock);
        if (!effect->m_listed) {
            effect->m_next = m_effects;
            effect->m_listed = true;
            m_effects = effect;
        }
    }
    if (handle) *handle = effect;
    return S_OK;
}

void ZanUIEffectManager::destroy()
{
    {
        CriticalSectionLock lock(m_lock);
        while (m_effects) {
            ZanUIEffect* effect = m_effects;
            m_effects = effect->m_next;
            delete effect;
        }
    }
    delete this;
}

HRESULT ZanUIEffectManager::createInterpolationEffect(IZanUIEffectCallback* callback, ZanUIInterpolationEffect** effect)
{
    return createEffect(callback, effect);
}

HRESULT ZanUIEffectManager::startTimerEffect(IZanUIEffectCallback* callback, ZanUITimerEffect** effect)
{
    return createEffect(callback, effect);
}

template <typename Effect> HRESULT ZanUIEffectManager::createEffect(IZanUIEffectCallback* callback, Effect** effect)
{
    if (effect == nullptr) return E_POINTER;
    *effect = new (std::nothrow) Effect(callback, getTime());
    if (*effect == nullptr) return E_OUTOFMEMORY;
    if (GetCurrentThreadId() == m_uiThread) add(*effect, nullptr);
    return S_OK;
}

void ZanUIEffectManager::tick()
{
    DWORD now = GetTickCount();
    DWORD elapsed = now - m_base;
    DWORD clock = m_clock.load();
    if (static_cast<LONG>(elapsed - clock) > kLongestCatchUp) {
        m_base = now - clock;
        elapsed = clock;
    }
    while (tickReached(elapsed, clock)) {
        stepAll(clock);
        clock += kStep;
        m_clock = clock;
    }
}

void ZanUIEffectManager::stepAll(DWORD time)
{
    ZanUIEffect* previous = nullptr;
    ZanUIEffect* effect = head();
    while (effect) {
        // Only this thread changes the links of listed effects, and no step deletes one.
        ZanUIEffect* next = effect->m_next;
        if (!effect->isFinished()) {
            if (!effect->isPaused()) effect->stepAt(time);
            previous = effect;
        } else if (effect->isKept()) {
            previous = effect;
        } else {
            unlink(effect, previous);
            delete effect;
        }
        effect = next;
    }
}

ZanUIEffect* ZanUIEffectManager::head()
{
    CriticalSectionLock lock(m_lock);
    return m_effects;
}

void ZanUIEffectManager::unlink(ZanUIEffect* effect, ZanUIEffect* previous)
{
    CriticalSectionLock lock(m_lock);
    if (previous) {
        previous->m_next = effect->m_next;
        return;
    }
    // Effects added since the walk began stand before it now.
    ZanUIEffect** link = &m_effects;
    while (*link != effect)
        link = &(*link)->m_next;
    *link = effect->m_next;
}

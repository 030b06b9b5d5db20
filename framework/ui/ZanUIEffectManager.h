// Runs the effects of the program on its own millisecond clock, in steps of 20 ms, once a frame on the UI thread.
//
// The clock follows the tick counter; when the UI thread falls more than 500 ms behind, the lost time is dropped
// rather than replayed. Effects live in one list, newest first; a finished effect is deleted at the next pass
// unless it is kept.
//
// Adding takes the lock, so effects may be built on other threads. Built off the UI thread, an effect must be
// complete before any step can reach it: the creation operations then hand it back without listing it, and the
// owner lists it with add once it is set up. On the UI thread they list it at once (no step can come before the
// owner sets it up), and add of a listed effect does nothing, so "create, set up, add" is right on every thread.
#pragma once

#include <atomic>
#include <platform/kernel.h>

class IZanUIEffectCallback;
class ZanUIEffect;
class ZanUIInterpolationEffect;
class ZanUITimerEffect;

class ZanUIEffectManager {
public:
    static constexpr DWORD kStep = 20;
    static constexpr LONG kLongestCatchUp = 500;

    // The manager of the calling thread, which becomes its UI thread. E_POINTER without an out pointer,
    // E_OUTOFMEMORY.
    static HRESULT create(ZanUIEffectManager** manager);

    // Lists the effect at the head and hands it back as the handle (which may be null); E_OUTOFMEMORY for a null
    // effect, which a failed allocation gives. Any thread.
    HRESULT add(ZanUIEffect* effect, ZanUIEffect** handle);
    // The clock, the start time of an effect made now. Any thread.
    DWORD getTime() const { return m_clock.load(); }
    // Advances the clock to the tick counter and steps the effects. UI thread.
    void tick();
    // Deletes every listed effect (and so every callback), then the manager.
    void destroy();

    // A new effect with this callback, starting now. E_POINTER without an out pointer, E_OUTOFMEMORY; the
    // callback of a failed creation stays with the caller.
    HRESULT createInterpolationEffect(IZanUIEffectCallback* callback, ZanUIInterpolationEffect** effect);
    HRESULT startTimerEffect(IZanUIEffectCallback* callback, ZanUITimerEffect** effect);

private:
    ZanUIEffectManager();
    ~ZanUIEffectManager();
    ZanUIEffectManager(const ZanUIEffectManager&) = delete;
    ZanUIEffectManager& operator=(const ZanUIEffectManager&) = delete;

    // Lists a new effect when made on the UI thread.
    template <typename Effect> HRESULT createEffect(IZanUIEffectCallback* callback, Effect** effect);
    // One pass over the list at the given time.
    void stepAll(DWORD time);
    ZanUIEffect* head();
    // Under the lock; the previous effect is the one walked before, or null when the effect was the head.
    void unlink(ZanUIEffect* effect, ZanUIEffect* previous);

    std::atomic<DWORD> m_clock;
    DWORD m_base = 0;
    ZanUIEffect* m_effects = nullptr;
    CRITICAL_SECTION m_lock;
    DWORD m_uiThread;
};

// Between the main window procedure and the scene graph: the main thread queues key, character and stylus input
// under the manager's lock, and once a frame the UI thread delivers it to the listeners, newest first, until one
// reports it handled.
//
// Keys are mapped to 19 slots; the platform's own key repeat is dropped and replaced by an accelerating repeat
// (400 ms, then 150, 145, ... 5 ms, then once a frame). The stylus becomes press, drag (beyond 28 pixels from
// where it went down), drag end, tap and double tap.
//
// The lock is held while listeners run (the UI thread may re-enter it to add or remove listeners), so the main
// thread waits for them: a listener never waits for the main thread.
#pragma once

#include "framework/host/IInputManager.h"
#include "framework/ui/IZanUIInputListener.h"

#include <platform/kernel.h>
#include <vector>

class ZanUIInputManager final : public IInputManager {
public:
    // Listener masks.
    static constexpr DWORD kMaskKeys = 1;
    static constexpr DWORD kMaskTouch = 2;
    static constexpr DWORD kMaskCharacters = 4;
    static constexpr LONG kDragThreshold = 28;
    static constexpr DWORD kRepeatDelay = 400;
    static constexpr DWORD kFirstRepeatInterval = 150;
    static constexpr DWORD kRepeatIntervalStep = 5;

    // E_POINTER without an out pointer, E_OUTOFMEMORY.
    static HRESULT create(ZanUIInputManager** manager);

    // Nothing for a null listener or a zero mask; a listener registered before is registered anew, as the newest.
    void addListener(IZanUIInputListener* listener, DWORD mask);
    void removeListener(IZanUIInputListener* listener);

    // Main thread. A repeat of 0 is the window's key-down, 1 the manager's own repeat.
    void onKeyDown(UINT virtualKey, int repeat) override;
    void onKeyUp(UINT virtualKey) override;
    void onChar(WORD character) override;
    void onPointerDown(POINT point) override;
    void onPointerMove(POINT point) override;
    void onPointerUp(POINT point) override;
    void onDoubleTap(POINT point) override;

    // UI thread, first thing in each frame: the repeat, then keys, touches and characters in arrival order.
    void dispatch() override;

    // Forgets the listeners and deletes the manager.
    void destroy();

    // The slot of a virtual key, or -1 for a key the manager ignores.
    static int slotOf(UINT virtualKey);

private:
    enum class SlotState { Up, Down, Released };

    struct Registration {
        IZanUIInputListener* listener;
        DWORD mask;
    };
    struct KeyEvent {
        UINT state;
        UINT slot;
    };
    struct TouchEvent {
        UINT type;
        DWORD time;
        POINT point;
    };

    ZanUIInputManager();
    ~ZanUIInputManager() override;
    ZanUIInputManager(const ZanUIInputManager&) = delete;
    ZanUIInputManager& operator=(const ZanUIInputManager&) = delete;

    // Under the lock.
    void pressKey(UINT virtualKey, bool repeat);
    void repeatKey();
    void queueTouch(UINT type, DWORD time, POINT point);
    bool registeredFor(const IZanUIInputListener* listener, DWORD mask) const;
    // Offers one event to the listeners of a kind, newest first, until one handles it. The walk goes over the
    // listeners as they were when it began; one removed, or registered anew without that kind, meanwhile is
    // passed over, so no listener hears an event twice or after it left.
    template <typename Deliver> void offer(DWORD mask, bool needsInput, Deliver deliver);
    void endFrame();

    CRITICAL_SECTION m_lock;
    std::vector<Registration> m_listeners; // oldest first
    UINT m_pointerState = 0;
    POINT m_lastPoint {};
    POINT m_downPoint {};
    DWORD m_lastPointerTime = 0;
    SlotState m_keyStates[IZanUIInputListener::kKeySlotCount] = {};
    std::vector<WORD> m_characters;
    std::vector<KeyEvent> m_keyQueue;
    std::vector<TouchEvent> m_touchQueue;
    DWORD m_currentInterval = kFirstRepeatInterval;
    DWORD m_nextRepeatTime = 0;
    UINT m_repeatingKey = 0;
};

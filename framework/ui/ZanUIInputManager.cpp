#include "framework/ui/ZanUIInputManager.h"

#include "framework/base/CriticalSectionLock.h"
#include "framework/ui/TickTime.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <platform/window.h>
#include <utility>

namespace {

using Listener = IZanUIInputListener;

struct KeySlot {
    UINT virtualKey;
    UINT slot;
};

// Slots 10 and 18 have no key.
constexpr KeySlot kKeyMap[] = {
    { VK_RETURN, 0 },
    { VK_UP, 1 },
    { VK_DOWN, 2 },
    { VK_LEFT, 3 },
    { VK_RIGHT, 4 },
    { VK_F1, 5 },
    { VK_F2, 6 },
    { VK_F3, 7 },
    { VK_F4, 8 },
    { VK_LWIN, 9 },
    { VK_F10, 11 },
    { VK_F17, 12 },
    { VK_F18, 13 },
    { VK_F6, 14 },
    { VK_F7, 15 },
    { VK_ESCAPE, 16 },
    { VK_DELETE, 17 },
};

bool beyondThreshold(POINT point, POINT origin)
{
    return std::abs(point.x - origin.x) > ZanUIInputManager::kDragThreshold
        || std::abs(point.y - origin.y) > ZanUIInputManager::kDragThreshold;
}

} // namespace

HRESULT ZanUIInputManager::create(ZanUIInputManager** manager)
{
    if (manager == nullptr) return E_POINTER;
    *manager = new (std::nothrow) ZanUIInputManager;
    return *manager ? S_OK : E_OUTOFMEMORY;
}

ZanUIInputManager::ZanUIInputManager()
{
    InitializeCriticalSection(&m_lock);
}

ZanUIInputManager::~ZanUIInputManager()
{
    DeleteCriticalSection(&m_lock);
}

void ZanUIInputManager::destroy()
{
    {
        CriticalSectionLock lock(m_lock);
        m_listeners.clear();
    }
    delete this;
}

int ZanUIInputManager::slotOf(UINT virtualKey)
{
    for (const KeySlot& entry : kKeyMap)
        if (entry.virtualKey == virtualKey) return static_cast<int>(entry.slot);
    return -1;
}

void ZanUIInputManager::addListener(IZanUIInputListener* listener, DWORD mask)
{
    if (listener == nullptr || mask == 0) return;
    CriticalSectionLock lock(m_lock);
    std::erase_if(m_listeners, [listener](const Registration& entry) { return entry.listener == listener; });
    m_listeners.push_back({ listener, mask });
}

void ZanUIInputManager::removeListener(IZanUIInputListener* listener)
{
    CriticalSectionLock lock(m_lock);
    std::erase_if(m_listeners, [listener](const Registration& entry) { return entry.listener == listener; });
}

void ZanUIInputManager::onKeyDown(UINT virtualKey, int repeat)
{
    CriticalSectionLock lock(m_lock);
    pressKey(virtualKey, repeat != 0);
}

void ZanUIInputManager::pressKey(UINT virtualKey, bool repeat)
{
    int slot = slotOf(virtualKey);
    if (slot < 0) return;
    // The platform's own repeated key-downs end here.
    if (!repeat && m_keyStates[slot] == SlotState::Down) return;
    m_keyStates[slot] = SlotState::Down;
    m_keyQueue.push_back({ Listener::kKeyPressed, static_cast<UINT>(slot) });
    if (!repeat) {
        m_currentInterval = kFirstRepeatInterval;
        m_nextRepeatTime = GetTickCount() + kRepeatDelay;
    }
    m_repeatingKey = virtualKey;
}

void ZanUIInputManager::onKeyUp(UINT virtualKey)
{
    int slot = slotOf(virtualKey);
    if (slot < 0) return;
    CriticalSectionLock lock(m_lock);
    if (m_keyStates[slot] != SlotState::Released) {
        m_keyStates[slot] = SlotState::Released;
        m_keyQueue.push_back({ Listener::kKeyReleased, static_cast<UINT>(slot) });
    }
    m_repeatingKey = 0;
}

void ZanUIInputManager::repeatKey()
{
    if (m_repeatingKey == 0) return;
    // Decided and pressed under one hold of the lock: a key released meanwhile is not pressed again.
    int slot = slotOf(m_repeatingKey);
    if (slot < 0 || m_keyStates[slot] != SlotState::Down) return;
    DWORD now = GetTickCount();
    if (!tickReached(now, m_nextRepeatTime)) return;
    m_nextRepeatTime = now + m_currentInterval;
    m_currentInterval = m_currentInterval < kRepeatIntervalStep + 1 ? 0 : m_currentInterval - kRepeatIntervalStep;
    pressKey(m_repeatingKey, true);
}

void ZanUIInputManager::onChar(WORD character)
{
    CriticalSectionLock lock(m_lock);
    m_characters.push_back(character);
}

void ZanUIInputManager::queueTouch(UINT type, DWORD time, POINT point)
{
    m_pointerState = type;
    m_touchQueue.push_back({ type, time, point });
}

void ZanUIInputManager::onPointerDown(POINT point)
{
    DWORD now = GetTickCount();
    CriticalSectionLock lock(m_lock);
    POINT lastPoint = std::exchange(m_lastPoint, point);
    DWORD lastTime = std::exchange(m_lastPointerTime, now);
    if (m_pointerState == Listener::kTouchDrag) {
        queueTouch(Listener::kTouchDragEnded, lastTime, lastPoint);
    } else if (m_pointerState != 0) {
        // A press, drag end, tap or double tap that the UI thread has not had yet.
        return;
    }
    m_downPoint = point;
    queueTouch(Listener::kTouchPressed, now, point);
}

void ZanUIInputManager::onPointerMove(POINT point)
{
    DWORD now = GetTickCount();
    CriticalSectionLock lock(m_lock);
    m_lastPoint = point;
    m_lastPointerTime = now;
    if (m_pointerState != Listener::kTouchDrag && !beyondThreshold(point, m_downPoint)) return;
    queueTouch(Listener::kTouchDrag, now, point);
}

void ZanUIInputManager::onPointerUp(POINT point)
{
    DWORD now = GetTickCount();
    CriticalSectionLock lock(m_lock);
    m_lastPoint = point;
    m_lastPointerTime = now;
    if (m_pointerState == Listener::kTouchDrag) {
        queueTouch(Listener::kTouchDragEnded, now, point);
    } else if (m_pointerState == Listener::kTouchPressed) {
        queueTouch(Listener::kTouchTap, now, point);
    }
}

void ZanUIInputManager::onDoubleTap(POINT point)
{
    DWORD now = GetTickCount();
    CriticalSectionLock lock(m_lock);
    m_lastPoint = point;
    m_lastPointerTime = now;
    if (m_pointerState != Listener::kTouchDoubleTap) queueTouch(Listener::kTouchDoubleTap, now, point);
}

bool ZanUIInputManager::registeredFor(const IZanUIInputListener* listener, DWORD mask) const
{
    return std::any_of(m_listeners.begin(), m_listeners.end(),
        [listener, mask](const Registration& entry) { return entry.listener == listener && (entry.mask & mask) != 0; });
}

template <typename Deliver> void ZanUIInputManager::offer(DWORD mask, bool needsInput, Deliver deliver)
{
    const std::vector<Registration> listeners = m_listeners;
    for (auto entry = listeners.rbegin(); entry != listeners.rend(); ++entry) {
        if ((entry->mask & mask) == 0 || !registeredFor(entry->listener, mask)) continue;
        if (needsInput && !entry->listener->isInputEnabled()) continue;
        bool handled = false;
        deliver(entry->listener, &handled);
        if (handled) return;
    }
}

void ZanUIInputManager::dispatch()
{
    CriticalSectionLock lock(m_lock);
    repeatKey();
    if (m_keyQueue.empty() && m_touchQueue.empty() && m_characters.empty()) return;
    std::vector<KeyEvent> keys = std::exchange(m_keyQueue, {});
    std::vector<TouchEvent> touches = std::exchange(m_touchQueue, {});
    std::vector<WORD> characters = std::exchange(m_characters, {});
    for (const KeyEvent& key : keys)
        offer(kMaskKeys, true,
            [&key](Listener* listener, bool* handled) { listener->onKey(key.slot, key.state, handled); });
    for (const TouchEvent& touch : touches)
        offer(kMaskTouch, true, [&touch](Listener* listener, bool* handled) {
            listener->onTouch(touch.type, &touch.point, touch.time, handled);
        });
    for (WORD character : characters)
        offer(kMaskCharacters, false,
            [character](Listener* listener, bool* handled) { listener->onChar(character, handled); });
    endFrame();
}

void ZanUIInputManager::endFrame()
{
    for (SlotState& state : m_keyStates)
        if (state == SlotState::Released) state = SlotState::Up;
    if (m_pointerState != Listener::kTouchPressed && m_pointerState != Listener::kTouchDrag) m_pointerState = 0;
}

/*
 * Stacks items in a column and moves a view over them by touch, fling, spring and keys. Input only
 * changes the motion state and its starting values; update, once a frame, advances the offset for
 * that state, places the items, tells the listener and then updates the children. A drag ends in a
 * fling, or in a spring when the offset is out of range, and both end in the changed state, which
 * settles to rest. Offsets and heights are 64-bit 16.16. m_listLock guards the items and the
 * motion, and children destroyed off the frame thread wait for the next update.
 */
#include "framework/widgets/UIComponentScrollableList.h"

#include "framework/base/CriticalSectionLock.h"
#include "framework/ui/ZanUIInputManager.h"
#include "framework/widgets/UIComponentListItemBase.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// The fling's unit: 10.6667 pixels, as 16.16.
constexpr LONG kFlingUnit = 699050;
// The same unit in pixels, for the floating-point speed in flingStep.
constexpr double kFlingUnitPixels = 699050.0 / 65536.0;
// In fling units per millisecond: 0.15 is about 1.6 pixels per millisecond.
constexpr float kFlingLimit = 0.15f;
// Speed lost per second, in units per millisecond. From the limit of 0.15 a fling lasts 0.15 /
// 0.07856, about 1.9 seconds.
constexpr float kFlingDeceleration = 0.07856f;
// The spring's decay rate per second, about 14.14.
const double kSpringConstant = std::sqrt(200.0);
// The spring stops within 0.3 pixels of its target.
constexpr std::int64_t kSpringRest = 0x4CCC;
constexpr LONG kFiveFixed = 5 << 16;

} // namespace

UIComponentScrollableList::UIComponentScrollableList(ZanUIDisplay* display, ZanUIInputManager* input)
    : UIFocusableComponent(display)
    , m_input(input)
{
    // Both locks must exist before the list is registered, since a touch may arrive from then on.
    // A critical section may be entered again by its owner, which the nested calls here rely on.
    InitializeCriticalSection(&m_listLock);
    InitializeCriticalSection(&m_sampleLock);
    if (m_input) m_input->addListener(this, ZanUIInputManager::kMaskTouch);
}

UIComponentScrollableList::~UIComponentScrollableList()
{
    DeleteCriticalSection(&m_sampleLock);
    DeleteCriticalSection(&m_listLock);
}

void UIComponentScrollableList::release()
{
    // No touch may reach the list once its items are being dropped.
    if (m_input) m_input->removeListener(this);
    m_input = nullptr;
    {
        // The block ends before the base release, because the destructor deletes this lock and it
        // must not be held then.
        CriticalSectionLock lock(m_listLock);
        releasePending();
        m_items.clear();
        m_itemOffsets.clear();
    }
    UIFocusableComponent::release();
}

bool UIComponentScrollableList::onFrameThread() const
{
    // Until the first update no frame thread is known and every thread counts as it.
    return m_frameThread == 0 || m_frameThread == GetCurrentThreadId();
}

void UIComponentScrollableList::detachChild(ZanUINode* child, bool destroy)
{
    if (!destroy || onFrameThread()) {
        UIFocusableComponent::removeChild(child, destroy);
        return;
    }
    // The child leaves the tree at once, but its release waits, as layer lists of the last frame
    // may still link it. The caller holds m_listLock, which guards the waiting list.
    UIFocusableComponent::removeChild(child, false);
    m_pendingRelease.push_back(child);
}

void UIComponentScrollableList::releasePending()
{
    std::vector<ZanUINode*> pending;
    // Swapped out first, so that a release which detaches further nodes adds to the emptied member
    // and not to the vector being walked.
    pending.swap(m_pendingRelease);
    for (ZanUINode* node : pending)
        node->release();
}

int UIComponentScrollableList::itemIndexOf(const ZanUINode* node) const
{
    auto found = std::find(m_items.begin(), m_items.end(), node);
    return found == m_items.end() ? -1 : static_cast<int>(found - m_items.begin());
}

void UIComponentScrollableList::forgetItem(int index)
{
    // The height comes from the stored offsets, not from the item, whose height may have changed
    // since it was added. With offsets 0, 40, 100 and a content height of 150, forgetting index 1
    // takes away 60 and leaves offsets 0, 40 and a height of 90.
    std::int64_t end = index + 1 < static_cast<int>(m_items.size()) ? m_itemOffsets[index + 1] : m_contentHeight;
    std::int64_t height = end - m_itemOffsets[index];
    m_items.erase(m_items.begin() + index);
    m_itemOffsets.erase(m_itemOffsets.begin() + index);
    m_contentHeight -= height;
    for (size_t later = index; later < m_itemOffsets.size(); ++later)
        m_itemOffsets[later] -= height;
}

void UIComponentScrollableList::markChanged()
{
    // The other states place the items in the next frame anyway, and a drag, fling or spring must
    // not be broken off by a change of the list.
    if (m_state == kStateAtRest) m_state = kStateChanged;
}

void UIComponentScrollableList::removeChild(ZanUINode* child, bool destroy)
{
    CriticalSectionLock lock(m_listLock);
    int index = itemIndexOf(child);
    // A child that is not an item has no offset to close up and is only detached.
    if (index >= 0) {
        forgetItem(index);
        markChanged();
    }
    detachChild(child, destroy);
}

void UIComponentScrollableList::removeAllChildren()
{
    CriticalSectionLock lock(m_listLock);
    if (onFrameThread()) {
        UIFocusableComponent::removeAllChildren();
    } else {
        clearFocus();
        // From the last child to the first; a null from getChild ends the loop.
        while (ZanUINode* child = getChild(getChildCount() - 1))
            detachChild(child, true);
    }
    m_items.clear();
    m_itemOffsets.clear();
    m_contentHeight = 0;
    m_velocity = 0;
    // With a content height of 0 the largest offset is 0, so this takes the view back to the top.
    clampOffset();
    m_rememberedFocus = -1;
    m_state = kStateEmpty;
}

void UIComponentScrollableList::setSize(LONG width, LONG height)
{
    CriticalSectionLock lock(m_listLock);
    UIFocusableComponent::setSize(width, height);
    // The new view height takes effect in the next update, which clamps the offset and places the
    // items.
    markChanged();
}

void UIComponentScrollableList::onOrientationChanged(bool landscape)
{
    {
        CriticalSectionLock lock(m_listLock);
        markChanged();
    }
    UIFocusableComponent::onOrientationChanged(landscape);
}

void UIComponentScrollableList::activate()
{
    UIFocusableComponent::activate();
    int count = getFocusableCount();
    if (count == 0) return;
    // The list may have shrunk meanwhile: a remembered 7 among 5 focusable children becomes 4, and
    // with nothing remembered the first one is taken.
    int index = m_rememberedFocus < 0 ? 0 : std::min(m_rememberedFocus, count - 1);
    setFocus(getFocusable(index));
}

void UIComponentScrollableList::deactivate()
{
    // Taken before the base class runs, while the focus can still be read.
    m_rememberedFocus = getFocusIndex();
    UIFocusableComponent::deactivate();
}

int UIComponentScrollableList::findFocusable(int direction) const
{
    int count = getFocusableCount();
    int focus = std::min(getFocusIndex(), count - 1);
    // Coming back without a focus, either direction lands on the remembered child first instead of
    // stepping past it.
    if ((direction == kBackwardLeft || direction == kForwardRight) && focus < 0 && m_rememberedFocus >= 0)
        return m_rememberedFocus;
    int step = direction == kForwardRight ? 1 : direction == kBackwardLeft ? -1 : 0;
    if (step == 0) return -1;
    // Disabled children are stepped over: forward from 2 with 3 disabled gives 4. There is no wrap
    // at the ends, where the result is -1.
    for (int index = focus + step; index >= 0 && index < count; index += step)
        if (getFocusable(index)->isEnabled()) return index;
    return -1;
}

void UIComponentScrollableList::appendItem(ZanUIComponent* item, bool plainChild)
{
    // placeItems sets the position of an item's left top corner, so the item has to be aligned to
    // it.
    item->setAlignment(kAlignLeft | kAlignTop);
    // The old content height is the new item's top. m_items and m_itemOffsets must stay the same
    // length and in the same order, as they share their indices.
    m_itemOffsets.push_back(m_contentHeight);
    m_items.push_back(item);
    m_contentHeight += item->getHeight();
    auto* focusable = dynamic_cast<UIFocusableComponent*>(item);
    // A plain child stays out of the focus order even if it could take the focus.
    if (focusable && !plainChild)
        addFocusableChild(focusable);
    else
        addChild(item);
}

void UIComponentScrollableList::addItem(ZanUIComponent* item, bool plainChild)
{
    if (item == nullptr) return;
    CriticalSectionLock lock(m_listLock);
    appendItem(item, plainChild);
    markChanged();
}

void UIComponentScrollableList::stopScroll()
{
    CriticalSectionLock lock(m_listLock);
    if (m_state == kStateDragging) return;
    m_velocity = 0;
    clampOffset();
}

void UIComponentScrollableList::clampOffset()
{
    CriticalSectionLock lock(m_listLock);
    m_offset = m_offset < 0 ? 0 : std::min(m_offset, getMaxOffset());
}

void UIComponentScrollableList::scrollToTop()
{
    scrollTo(0);
}

void UIComponentScrollableList::setMovementListener(IUIListMovementListener* listener)
{
    CriticalSectionLock lock(m_listLock);
    m_listener = listener;
}

int UIComponentScrollableList::getItemCount()
{
    CriticalSectionLock lock(m_listLock);
    return static_cast<int>(m_items.size());
}

std::int64_t UIComponentScrollableList::getMaxOffset() const
{
    // Content of 500 in a view of 300 can move by 200; content shorter than the view cannot move
    // at all.
    std::int64_t max = m_contentHeight - viewHeight();
    return max > 0 ? max : 0;
}

bool UIComponentScrollableList::isOutOfRange() const
{
    return m_offset < 0 || m_offset > getMaxOffset();
}

std::int64_t UIComponentScrollableList::getOffset()
{
    CriticalSectionLock lock(m_listLock);
    return m_offset;
}

std::int64_t UIComponentScrollableList::getContentHeight()
{
    CriticalSectionLock lock(m_listLock);
    return m_contentHeight;
}

std::int64_t UIComponentScrollableList::getItemOffset(int index)
{
    CriticalSectionLock lock(m_listLock);
    return index >= 0 && index < static_cast<int>(m_itemOffsets.size()) ? m_itemOffsets[index] : -1;
}

int UIComponentScrollableList::getMotionState()
{
    CriticalSectionLock lock(m_listLock);
    return m_state;
}

LONG UIComponentScrollableList::getVelocity()
{
    CriticalSectionLock lock(m_listLock);
    return m_velocity;
}

void UIComponentScrollableList::update(LayerLists& lists)
{
    CriticalSectionLock lock(m_listLock);
    m_frameThread = GetCurrentThreadId();
    // Released now: the layer lists that still linked them were drawn after the last frame.
    releasePending();
    DWORD now = GetTickCount();
    // The first frame has no frame before it to measure from.
    DWORD dt = m_ticked ? now - m_lastTick : 0;
    m_lastTick = now;
    m_ticked = true;
    // A fling or spring that ends in this frame leaves the list changed: the next frame clamps and places it.
    int startState = m_state;
    switch (m_state) {
    case kStateEmpty:
    case kStateChanged:
        clampOffset();
        break;
    case kStateDragging:
        applyDrag(dt);
        if (getFocused()) {
            // The index is kept before the focus is cleared, so that a later key or activation can
            // return to it.
            m_rememberedFocus = getFocusIndex();
            clearFocus();
        }
        break;
    case kStateFlinging:
        flingStep(dt);
        break;
    case kStateSpring:
        springStep(dt);
        break;
    default:
        break;
    }
    if (m_state != kStateAtRest) placeItems();
    if (startState == kStateEmpty || startState == kStateChanged) m_state = kStateAtRest;
    // Told in every frame, also at rest, and with the list lock held.
    if (m_listener) m_listener->onListMoved(viewHeight(), m_contentHeight, m_offset);
    UIFocusableComponent::update(lists);
}

void UIComponentScrollableList::placeItems()
{
    std::int64_t viewTop = m_offset;
    std::int64_t viewBottom = m_offset + viewHeight();
    bool noFocus = getFocused() == nullptr;
    // With no focus, a dragged or flung list remembers its first visible focusable row, so that
    // the keys go on from what is in view.
    bool rememberFirst = noFocus && m_state != kStateChanged && m_state != kStateSpring;
    bool remembered = false;
    for (size_t index = 0; index < m_items.size(); ++index) {
        ZanUIComponent* item = m_items[index];
        std::int64_t top = m_itemOffsets[index];
        std::int64_t bottom = top + item->getHeight();
        int level = UIComponentListItemBase::kLevelFar;
        // Touching an edge is not enough: with a view from 100 to 400, a row from 60 to 100 is not
        // visible.
        if (bottom > viewTop && viewBottom > top) {
            level = UIComponentListItemBase::kLevelVisible;
            item->setFlags(kFlagVisible, false);
            item->clearFlags(kFlagSuspended, true);
            // Relative to the view and rounded down to a whole pixel, so -0.5 becomes -1; m_offset
            // itself keeps its fraction.
            item->setPosition(0, static_cast<LONG>((top - viewTop) & ~std::int64_t { 0xFFFF }), 0);
        } else {
            item->clearFlags(kFlagVisible, false);
            // Rows just outside the view are hidden but already awake, so they can prepare before
            // they scroll in; those further off are suspended.
            if (bottom >= viewTop - kWakeDistance && viewBottom + kWakeDistance > top) {
                level = UIComponentListItemBase::kLevelNear;
                item->clearFlags(kFlagSuspended, true);
            } else {
                item->setFlags(kFlagSuspended, true);
            }
        }
        auto* row = dynamic_cast<UIComponentListItemBase*>(item);
        if (row == nullptr) continue;
        row->setVisibilityLevel(level);
        if (rememberFirst && !remembered && level == UIComponentListItemBase::kLevelVisible) {
            int focusIndex = indexOfFocusable(row);
            if (focusIndex >= 0) {
                m_rememberedFocus = focusIndex;
                remembered = true;
            }
        }
    }
}

void UIComponentScrollableList::startDrag(const POINT& point)
{
    m_lastPoint = point;
    m_dragDelta = 0;
    m_state = kStateDragging;
    // Measured before the drag replaces m_velocity. The tap that catches a fast fling only stops
    // it and is not passed to an item.
    m_flingCaught = std::abs(m_velocity) >= kCatchSpeed;
    clampOffset();
}

void UIComponentScrollableList::moveDrag(const POINT& point)
{
    // A finger moving up raises the offset: from y = 300 to y = 290 the content moves on by 10
    // pixels.
    std::int64_t delta = (static_cast<std::int64_t>(m_lastPoint.y) - point.y) * 65536;
    // Beyond an end the content follows the finger at a fifth of its speed.
    if ((m_offset + delta < 0 && delta < 0) || (m_offset + delta > getMaxOffset() && delta > 0))
        delta = delta * 65536 / kFiveFixed;
    // Several touches may come between two frames; their sum waits for applyDrag.
    m_dragDelta = static_cast<LONG>(m_dragDelta + delta);
    m_lastPoint = point;
    if (UIFocusableComponent* focused = getFocused()) focused->deactivate();
}

void UIComponentScrollableList::applyDrag(DWORD dt)
{
    m_offset += m_dragDelta;
    m_velocity = m_dragDelta;
    {
        CriticalSectionLock lock(m_sampleLock);
        // Frames without movement are recorded too, so a finger that rests before lifting lowers
        // the speed of the fling.
        m_samples.push_back({ m_dragDelta, dt });
        m_sampleTotal += dt;
        // The samples cover the last 150 ms of dragging, plus at most one frame.
        while (!m_samples.empty() && m_sampleTotal - m_samples.front().dt >= kSampleSpan) {
            m_sampleTotal -= m_samples.front().dt;
            m_samples.pop_front();
        }
    }
    m_dragDelta = 0;
}

void UIComponentScrollableList::endDrag()
{
    {
        CriticalSectionLock lock(m_sampleLock);
        std::int64_t sum = 0;
        for (const Sample& sample : m_samples)
            sum += sample.delta;
        // The movement over the whole sample window, not a speed yet; startFling and scrollTo
        // divide it by m_sampleWindow.
        m_velocity = static_cast<LONG>(std::clamp<std::int64_t>(sum, INT32_MIN, INT32_MAX));
        m_sampleWindow = m_sampleTotal;
        m_samples.clear();
        m_sampleTotal = 0;
    }
    if (!isOutOfRange())
        startFling();
    else
        scrollTo(m_offset < 0 ? 0 : getMaxOffset());
}

void UIComponentScrollableList::startFling()
{
    m_flingElapsed = 0;
    m_flingStart = m_offset;
    m_flingSpeed = 0;
    if (m_sampleWindow != 0) {
        // Whole fling units moved in the sample window, per millisecond.
        LONG units = static_cast<LONG>((static_cast<std::int64_t>(m_velocity) * 65536 / kFlingUnit) / 65536);
        // Moving 160 pixels in 160 ms is 15 units, or 0.094 per millisecond. Less than one whole
        // unit gives 0, and the fling then ends in its first step.
        m_flingSpeed = std::clamp(static_cast<float>(units) / static_cast<float>(m_sampleWindow), -kFlingLimit,
            kFlingLimit);
    }
    // The time in seconds until the deceleration has used up the speed.
    m_flingDuration = std::fabs(m_flingSpeed) / kFlingDeceleration;
    m_state = kStateFlinging;
}

void UIComponentScrollableList::flingStep(DWORD dt)
{
    m_flingElapsed += dt;
    double t = m_flingElapsed / 1000.0;
    double a = m_flingSpeed > 0 ? -kFlingDeceleration : kFlingDeceleration;
    bool finished = t >= m_flingDuration;
    if (finished) {
        // Held at the end time, since beyond it the formula would run backwards.
        t = m_flingDuration;
        m_state = kStateChanged;
        m_velocity = 0;
    }
    // Distance from the fling's start, not from the last frame, so rounding does not add up. At
    // the limit speed the whole way is about 143 units, or 1527 pixels.
    auto travelled = static_cast<std::int64_t>((a * t * 0.5 + m_flingSpeed) * t * 1000.0 * 65536.0);
    m_offset = m_flingStart + ((travelled * kFlingUnit) >> 16);
    if (!isOutOfRange()) return;
    if (finished) {
        clampOffset();
        return;
    }
    // This frame's pixels at the current speed, as the spring's starting speed.
    double speed = a * m_flingElapsed / 1000.0 + m_flingSpeed;
    m_velocity = static_cast<LONG>(speed * dt * kFlingUnitPixels * 65536.0);
    scrollTo(m_offset < 0 ? 0 : getMaxOffset());
}

void UIComponentScrollableList::scrollTo(std::int64_t target)
{
    CriticalSectionLock lock(m_listLock);
    m_state = kStateSpring;
    m_scrollTarget = target;
    double x0 = static_cast<double>(m_offset - target) / 65536.0;
    // Pixels per second from the movement in the sample window: 60 pixels in 150 ms are 400.
    // Without a window the spring starts from rest.
    double v = m_sampleWindow == 0 ? 0.0 : m_velocity / 65536.0 * 1000.0 / m_sampleWindow;
    m_springA = static_cast<float>(x0);
    // Chosen so that the curve in springStep starts at distance x0 with speed v. With x0 = 20 and
    // v = 0 it is about 283.
    m_springB = static_cast<float>(v + kSpringConstant * x0);
    m_springElapsed = 0;
    m_velocity = 0;
}

void UIComponentScrollableList::springStep(DWORD dt)
{
    m_springElapsed += dt;
    double t = m_springElapsed / 1000.0;
    // A critically damped spring, which nears the target without swinging about it. From 20 pixels
    // away at rest, about 11.7 are left after 0.1 seconds.
    double x = (m_springA + m_springB * t) * std::exp(-kSpringConstant * t);
    m_offset = m_scrollTarget + static_cast<std::int64_t>(x * 65536.0);
    if (std::llabs(m_scrollTarget - m_offset) < kSpringRest) {
        // Set exactly, so that no fraction of a pixel is left over.
        m_offset = m_scrollTarget;
        m_state = kStateChanged;
    }
}

void UIComponentScrollableList::onTouch(UINT type, const POINT* point, DWORD time, bool* handled)
{
    if (!testFlags(kFlagVisible) || point == nullptr) return;
    CriticalSectionLock lock(m_listLock);
    bool inside = hitTest(*point);
    bool dragging = m_state == kStateDragging;
    switch (type) {
    case kTouchPressed:
        if (inside)
            startDrag(*point);
        else if (dragging)
            endDrag();
        break;
    case kTouchDrag:
        // A drag that began outside the list starts here once the finger is inside.
        if (dragging)
            moveDrag(*point);
        else if (inside)
            startDrag(*point);
        break;
    case kTouchDragEnded:
        if (dragging) endDrag();
        break;
    case kTouchTap:
        // The drag that the press began has to end first, or the list would stay in the dragging
        // state after the tap.
        if (dragging) endDrag();
        if (inside && !m_flingCaught) deliverTap(*point, time, handled);
        break;
    default:
        break;
    }
}

void UIComponentScrollableList::deliverTap(const POINT& point, DWORD time, bool* handled)
{
    // By index: an item may change the list from its tap.
    for (size_t index = 0; index < m_items.size(); ++index) {
        ZanUIComponent* item = m_items[index];
        // The walk does not stop at the first hit: each visible item under the point gets the tap.
        if (item->testFlags(kFlagVisible) && item->hitTest(point)) item->onTouch(kTouchTap, &point, time, handled);
    }
}

void UIComponentScrollableList::onKey(UINT key, UINT state, bool* handled)
{
    CriticalSectionLock lock(m_listLock);
    UIFocusableComponent* before = getFocused();
    UIFocusableComponent::onKey(key, state, handled);
    UIFocusableComponent* after = getFocused();
    // The base class moved the focus, so the newly focused item is brought wholly into view. With
    // a view of 300, one from 380 to 440 below it needs an offset of 140.
    if (after != before && after != nullptr) {
        int index = itemIndexOf(after);
        if (index < 0) return;
        std::int64_t top = m_itemOffsets[index];
        std::int64_t bottom = top + after->getHeight();
        if (top < m_offset)
            scrollTo(top);
        else if (bottom > m_offset + viewHeight())
            scrollTo(std::max<std::int64_t>(bottom - viewHeight(), 0));
        return;
    }
    if (after != before || *handled || !isActive() || state != kKeyPressed || m_state == kStateDragging) return;
    // While a spring runs the step counts from its target, so quick presses add up instead of
    // starting from a half-way offset.
    std::int64_t base = m_state == kStateSpring ? m_scrollTarget : m_offset;
    if (key == kKeyUp && m_offset > 0) {
        // Set before scrollTo, which takes it as the spring's starting speed and then clears it.
        m_velocity = -kKeyStartSpeed;
        scrollTo(std::max<std::int64_t>(base - kKeyStep, 0));
        *handled = true;
    } else if (key == kKeyDown && m_offset < getMaxOffset()) {
        m_velocity = kKeyStartSpeed;
        scrollTo(std::min<std::int64_t>(base + kKeyStep, m_contentHeight - viewHeight()));
        *handled = true;
    }
}

/*
 * Holds the focus as an index into the chain, -1 when no child has it, and sends keys down the
 * path of focused children. A focus change deactivates the old child and activates the new one,
 * and a child that loses the focus clears its own, so a whole branch goes dark together. A key the
 * focused child leaves unhandled comes back up, and each level tries it as a move along its own
 * chain. The chain holds plain pointers, so entries must leave it before their children are
 * destroyed.
 */
#include "framework/ui/UIFocusableComponent.h"

#include <algorithm>

UIFocusableComponent::UIFocusableComponent(ZanUIDisplay* display)
    : ZanUIComponent(display)
{
}

UIFocusableComponent::~UIFocusableComponent() = default;

void UIFocusableComponent::addFocusableChild(UIFocusableComponent* child)
{
    addChild(child);
    if (child) m_focusChain.push_back(child);
}

void UIFocusableComponent::activate()
{
    m_active = true;
}

void UIFocusableComponent::deactivate()
{
    m_active = false;
    clearFocus();
}

// Steps from the focus until an enabled child is met. With the focus at 1 and entry 2 disabled, a
// forward search gives 3. With no focus, forward starts at entry 0, while backward starts at -2
// and gives -1 at once.
int UIFocusableComponent::findFocusable(int direction) const
{
    int count = static_cast<int>(m_focusChain.size());
    int step = 0;
    if (direction == kForwardDown || direction == kForwardRight) step = 1;
    if (direction == kBackwardUp || direction == kBackwardLeft) step = -1;
    if (step == 0) return -1;
    for (int index = m_focusIndex + step; index >= 0 && index < count; index += step)
        if (m_focusChain[index]->isEnabled()) return index;
    return -1;
}

void UIFocusableComponent::focusAt(const POINT& point)
{
    if (!hitTest(point) || !isEnabled() || !isInputEnabled()) return;
    // By index: a child that takes the focus may change the chain.
    for (size_t index = 0; index < m_focusChain.size(); ++index) {
        UIFocusableComponent* child = m_focusChain[index];
        if (!child->isEnabled() || !child->isInputEnabled() || !child->hitTest(point)) continue;
        setFocus(child);
        child->focusAt(point);
    }
}

// The index moves last, so getFocused still names the old child while the two are told of the
// change.
bool UIFocusableComponent::setFocus(UIFocusableComponent* child)
{
    if (child == nullptr) {
        clearFocus();
        return true;
    }
    int index = indexOfFocusable(child);
    if (index < 0) return false;
    UIFocusableComponent* old = getFocused();
    if (old && old != child && old->isActive()) old->deactivate();
    if (!child->isActive()) child->activate();
    m_focusIndex = index;
    return true;
}

UIFocusableComponent* UIFocusableComponent::getFocused() const
{
    if (m_focusIndex < 0 || m_focusIndex >= static_cast<int>(m_focusChain.size())) return nullptr;
    return m_focusChain[m_focusIndex];
}

void UIFocusableComponent::clearFocus()
{
    UIFocusableComponent* focused = getFocused();
    // Reset before the call, so code run by deactivate already sees no focus.
    m_focusIndex = -1;
    if (focused) focused->deactivate();
}

int UIFocusableComponent::indexOfFocusable(const UIFocusableComponent* child) const
{
    auto found = std::find(m_focusChain.begin(), m_focusChain.end(), child);
    return found == m_focusChain.end() ? -1 : static_cast<int>(found - m_focusChain.begin());
}

void UIFocusableComponent::onKey(UINT key, UINT state, bool* handled)
{
    if (!m_active) return;
    if (UIFocusableComponent* focused = getFocused()) focused->onKey(key, state, handled);
    // Only a press moves the focus. At the end of the chain the key stays unhandled, which lets
    // the parent move its own focus.
    if (*handled || state != kKeyPressed) return;
    int index = findFocusable(static_cast<int>(key));
    if (index < 0) return;
    index = std::min(index, static_cast<int>(m_focusChain.size()) - 1);
    if (setFocus(m_focusChain[index])) *handled = true;
}

void UIFocusableComponent::removeChild(ZanUINode* child, bool destroy)
{
    // The focused child is let go while it still lives; entries before the focus move it down.
    UIFocusableComponent* focused = getFocused();
    if (focused && focused == child) clearFocus();
    // Removing the first of three entries while the third has the focus takes the index from 2 to
    // 1, still the same child. After clearFocus the index is -1 and the loop does nothing.
    int before = 0;
    for (int index = 0; index < m_focusIndex; ++index)
        if (m_focusChain[index] == child) ++before;
    m_focusIndex -= before;
    std::erase_if(m_focusChain, [child](const UIFocusableComponent* entry) { return entry == child; });
    ZanUIComponent::removeChild(child, destroy);
}

void UIFocusableComponent::removeAllChildren()
{
    // Before the chain is emptied, since clearFocus finds the child to deactivate through it.
    clearFocus();
    m_focusChain.clear();
    ZanUIComponent::removeAllChildren();
}

void UIFocusableComponent::release()
{
    m_focusChain.clear();
    m_focusIndex = -1;
    ZanUIComponent::release();
}

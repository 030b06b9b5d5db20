/*
 * Keeps a set of buttons in which selecting one clears the previous one, and tells listeners about
 * it by tag. The bar is the listener of its buttons: their state changes arrive in onStateChanged,
 * which clears the other button and passes on the new and old tags. Presses and releases go
 * through reportReselect, which covers touches that change no state. A tag of -1 stands for no
 * selection in these reports, so no button should carry it.
 */
#include "framework/widgets/ButtonBar.h"

#include "framework/ui/ZanUIComponentButton.h"

#include <algorithm>
#include <cstdint>

ButtonBar::ButtonBar(ZanUIDisplay* display)
    : UIFocusableComponent(display)
{
    // Named with its class because virtual dispatch does not reach derived classes from a
    // constructor; with no children yet, only the bar's own size is set.
    ButtonBar::setSize(480 << 16, 68 << 16);
}

ZanUIComponentButton* ButtonBar::buttonAt(int index) const
{
    return dynamic_cast<ZanUIComponentButton*>(getChild(index));
}

bool ButtonBar::isChild(const ZanUIComponentButton* button) const
{
    for (int index = 0; index < getChildCount(); ++index)
        if (getChild(index) == button) return true;
    return false;
}

void ButtonBar::addChild(ZanUINode* child)
{
    // addFocusableChild comes back here for the tree's part.
    if (m_addingButton) {
        // The inner call made by addFocusableChild: the button is passed straight to the base
        // class. Without the flag it would enter addFocusableChild again and never end.
        UIFocusableComponent::addChild(child);
        return;
    }
    auto* button = dynamic_cast<ZanUIComponentButton*>(child);
    if (button == nullptr) {
        if (child) child->release();
        return;
    }
    // This takes the button's listener place, so the owner should watch the selection through
    // addListener.
    button->setListener(this);
    m_addingButton = true;
    addFocusableChild(button);
    m_addingButton = false;
}

void ButtonBar::setSize(LONG width, LONG height)
{
    int count = getChildCount();
    if (count > 0) {
        // Cells in 16.16; a cell's place is its index times the cell.
        LONG cellWidth = m_layoutMode == kLayoutRow ? static_cast<LONG>(width / count) : width;
        // The cell is split along the layout direction only: a 480 wide row of four buttons gives
        // cells of 120 at x 0, 120, 240 and 360, each with the bar's full height.
        LONG cellHeight = m_layoutMode == kLayoutColumn ? static_cast<LONG>(height / count) : height;
        for (int index = 0; index < count; ++index) {
            ZanUIComponentButton* button = buttonAt(index);
            if (button == nullptr) continue;
            button->setSize(cellWidth, cellHeight);
            if (m_layoutMode == kLayoutRow)
                button->setPosition(static_cast<LONG>(static_cast<std::int64_t>(index) * cellWidth), 0, 0);
            else
                button->setPosition(0, static_cast<LONG>(static_cast<std::int64_t>(index) * cellHeight), 0);
        }
    }
    UIFocusableComponent::setSize(width, height);
}

void ButtonBar::setAlignment(UINT flags)
{
    for (int index = 0; index < getChildCount(); ++index)
        getChild(index)->setAlignment(flags);
    UIFocusableComponent::setAlignment(flags);
}

void ButtonBar::activate()
{
    UIFocusableComponent::activate();
    for (int index = 0; index < getChildCount(); ++index) {
        ZanUIComponentButton* button = buttonAt(index);
        // The selected button gets the focus; only when none is selected does it go to the first
        // child.
        if (button && button->getState() == 1) {
            setFocus(button);
            return;
        }
    }
    if (auto* first = dynamic_cast<UIFocusableComponent*>(getChild(0))) setFocus(first);
}

int ButtonBar::findFocusable(int direction) const
{
    int forward = m_layoutMode == kLayoutRow ? kForwardDown : kForwardRight;
    int backward = m_layoutMode == kLayoutRow ? kBackwardUp : kBackwardLeft;
    int step = direction == forward ? 1 : direction == backward ? -1 : 0;
    if (step == 0) return -1;
    // Looks outward from the focused button, skips disabled ones and stops at the ends without
    // wrapping. With the focus on 1 of four and button 2 disabled, a forward step returns 3. The
    // result is an index among the focusables.
    for (int index = getFocusIndex() + step; index >= 0 && index < getFocusableCount(); index += step)
        if (getFocusable(index)->isEnabled()) return index;
    return -1;
}

void ButtonBar::notifySelectionChanged(int newTag, int oldTag)
{
    // By index: a listener may add another.
    for (size_t index = 0; index < m_listeners.size(); ++index)
        m_listeners[index]->onSelectionChanged(newTag, oldTag);
}

void ButtonBar::addListener(IButtonBarListener* listener)
{
    if (listener == nullptr || std::find(m_listeners.begin(), m_listeners.end(), listener) != m_listeners.end())
        return;
    // The pointer is kept but not owned, so a listener must outlive the bar's last report.
    m_listeners.push_back(listener);
}

void ButtonBar::selectByTag(int tag)
{
    // Visits every button, so a tag that no button has clears the selection, and a tag shared by
    // two buttons would set both.
    for (int index = 0; index < getChildCount(); ++index)
        if (ZanUIComponentButton* button = buttonAt(index)) button->setState(button->getTag() == tag ? 1 : 0);
}

void ButtonBar::deselectAll()
{
    for (int index = 0; index < getChildCount(); ++index)
        if (ZanUIComponentButton* button = buttonAt(index)) button->setState(0);
}

void ButtonBar::onStateChanged(ZanUIComponentButton* button, UINT state)
{
    if (!isChild(button)) return;
    ZanUIComponentButton* other = nullptr;
    for (int index = 0; index < getChildCount(); ++index) {
        ZanUIComponentButton* candidate = buttonAt(index);
        if (candidate && candidate != button && candidate->getState() == 1) other = candidate;
    }
    // With tag 5 selected, selecting tag 3 sets button 5 to 0 and reports (3, 5); with nothing
    // selected before, it reports (3, -1). A button that goes off is reported as (-1, tag) only if
    // no other is on, because otherwise the selection has moved and not ended.
    if (state == 1) {
        if (other) other->setState(0);
        notifySelectionChanged(button->getTag(), other ? other->getTag() : -1);
    } else if (other == nullptr) {
        notifySelectionChanged(-1, button->getTag());
    }
}

void ButtonBar::reportReselect(ZanUIComponentButton* button, UINT clickPolicy)
{
    // Press and release both arrive here, each with its own policy, and only the one matching the
    // button's policy reports, so one touch does not give two reports.
    if (isChild(button) && button->getMode() == ZanUIComponentButton::kModeLatch && button->getState() == 1
        && button->getClickPolicy() == clickPolicy)
        notifySelectionChanged(button->getTag(), button->getTag());
}

void ButtonBar::onPressed(ZanUIComponentButton* button)
{
    reportReselect(button, ZanUIComponentButton::kClickAtPress);
}

void ButtonBar::onReleased(ZanUIComponentButton* button)
{
    reportReselect(button, ZanUIComponentButton::kClickAtRelease);
}

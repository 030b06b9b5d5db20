/*
 * Turns presses of two arrow buttons into list commands. onPressed starts the clock, update()
 * sends item steps while an arrow stays down, and onReleased sends a page command if no hold had
 * begun. m_holding keeps the two apart, so a release after a hold does not also turn a page. In
 * the other direction, onListPosition sets how the arrows look and whether they take input.
 */
#include "framework/widgets/PagedListControl.h"

#include "framework/ui/TickTime.h"
#include "framework/ui/ZanUIComponentButton.h"
#include "framework/widgets/ResourcePath.h"

#include <new>
#include <platform/kernel.h>

PagedListControl::PagedListControl(ZanUIDisplay* display, ZanUIInputManager* input, ZanUIEffectManager* effects,
    ZanUIComponentFactory* factory)
    : UIFocusableComponent(display)
{
    createButtons(input, effects, factory);
}

ZanUIComponentButton* PagedListControl::makeButton(ZanUIInputManager* input, ZanUIEffectManager* effects,
    ZanUIComponentFactory* factory, const wchar_t* normal, const wchar_t* pressed)
{
    auto* button = new (std::nothrow) ZanUIComponentButton(getDisplay(), input, effects, factory);
    if (button == nullptr) return nullptr;
    button->setAlignment(kAlignLeft | kAlignTop);
    button->createSprites();
    button->loadImages({ resourcePath(normal), resourcePath(pressed) });
    // A button without its image is no button.
    if (button->getImage(ZanUIComponentButton::kImageNormal) == nullptr) {
        // The button is not yet a child of the control, so it is released here. Only the normal
        // image is required; a missing pressed image is accepted.
        button->release();
        return nullptr;
    }
    button->setListener(this);
    button->setMode(ZanUIComponentButton::kModePush);
    button->setLayer(5);
    button->enableInput();
    addFocusableChild(button);
    return button;
}

bool PagedListControl::createButtons(
    ZanUIInputManager* input, ZanUIEffectManager* effects, ZanUIComponentFactory* factory)
{
    m_up = makeButton(input, effects, factory, L"button_arrow_up.png", L"button_arrow_up_pressed.png");
    if (m_up == nullptr) return false;
    m_up->setPosition(0, 0, 0);
    m_down = makeButton(input, effects, factory, L"button_arrow_down.png", L"button_arrow_down_pressed.png");
    if (m_down == nullptr) return false;
    // The up arrow must exist first, since its height places this one: 48 pixels high puts the
    // down arrow at 48 + 118 = 166.
    m_down->setPosition(0, m_up->getHeight() + kArrowGap, 0);
    return true;
}

bool PagedListControl::isUpPressed() const
{
    return m_up && m_up->getState() == 1;
}

bool PagedListControl::isDownPressed() const
{
    return m_down && m_down->getState() == 1;
}

void PagedListControl::command(int value)
{
    if (m_listener) m_listener->onControlCommand(value);
}

void PagedListControl::update(LayerLists& lists)
{
    DWORD now = GetTickCount();
    // The unsigned difference stays right when the tick count wraps around to 0.
    if (!m_holding && now - m_pressTime >= kFirstDelay && (isUpPressed() || isDownPressed())) m_holding = true;
    // A press at 0 steps at 400 ms, then at 550 and 695, as the interval shrinks from 150 to 145.
    // Each time counts from the frame that made the step, so a late frame pushes back the later
    // ones. Without a listener the interval does not shrink.
    if (m_holding && m_currentInterval != 0 && tickReached(now, m_nextStepTime) && m_listener) {
        if (isUpPressed())
            command(IPagedListControlListener::kPreviousItem);
        else if (isDownPressed())
            command(IPagedListControlListener::kNextItem);
        m_nextStepTime = now + m_currentInterval;
        m_currentInterval = m_currentInterval > kIntervalStep ? m_currentInterval - kIntervalStep : 0;
    }
    UIFocusableComponent::update(lists);
}

void PagedListControl::onPressed(ZanUIComponentButton* button)
{
    if (button != m_up && button != m_down) return;
    DWORD now = GetTickCount();
    m_currentInterval = kRepeatInterval;
    m_nextStepTime = now + kFirstDelay;
    m_pressTime = now;
}

void PagedListControl::onReleased(ZanUIComponentButton* button)
{
    if (button != m_up && button != m_down) return;
    if (m_holding) {
        m_holding = false;
        return;
    }
    // A release after the first delay but before a frame has noticed the hold sends nothing.
    if (GetTickCount() - m_pressTime < kFirstDelay)
        command(button == m_up ? IPagedListControlListener::kPreviousPage : IPagedListControlListener::kNextPage);
}

void PagedListControl::showEnd(ZanUIComponentButton* button, bool atEnd)
{
    button->setAlpha(atEnd ? kDimmedAlpha : 0x10000);
    if (atEnd)
        button->disable();
    else
        button->enable();
}

void PagedListControl::onListPosition(bool isFirst, bool isLast)
{
    // Both arrows are needed; with one missing, position reports are ignored.
    if (m_up == nullptr || m_down == nullptr) return;
    if (isFirst && isLast)
        clearFlags(kFlagVisible, false);
    else
        setFlags(kFlagVisible, false);
    // Done for a hidden control too, so the arrows are already right when a later report shows it
    // again.
    showEnd(m_up, isFirst);
    showEnd(m_down, isLast);
}

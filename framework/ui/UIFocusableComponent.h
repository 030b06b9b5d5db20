// A component with keyboard focus: an ordered focus chain of focusable children, one of which may hold the focus.
// The arrow keys move the focus along the chain (up and left backwards, down and right forwards, stopping at the
// ends); key events go to the focused child first. Only an active component (one holding the focus in its
// parent, or a page that is shown) handles keys.
#pragma once

#include "framework/ui/ZanUIComponent.h"

#include <vector>

class UIFocusableComponent : public ZanUIComponent {
public:
    // Directions of findFocusable: the key slots of the arrows.
    static constexpr int kBackwardUp = 1;
    static constexpr int kForwardDown = 2;
    static constexpr int kBackwardLeft = 3;
    static constexpr int kForwardRight = 4;

    explicit UIFocusableComponent(ZanUIDisplay* display);

    // Adds the child to the tree and, when not null, to the end of the focus chain.
    void addFocusableChild(UIFocusableComponent* child);

    virtual void activate();
    // Also clears the focus below.
    virtual void deactivate();
    // The index of the next enabled child in that direction from the focus, or -1.
    virtual int findFocusable(int direction) const;
    // When this component is hit, enabled and takes input: each enabled, input-taking chain child that is hit
    // gets the focus and passes the point on, in chain order, so the last of them keeps it.
    virtual void focusAt(const POINT& point);
    virtual bool isActive() const { return m_active; }
    // Null clears the focus; false for a child outside the chain.
    virtual bool setFocus(UIFocusableComponent* child);
    virtual UIFocusableComponent* getFocused() const;
    virtual int getFocusIndex() const { return m_focusIndex; }
    virtual void clearFocus();
    virtual void enable() { m_enabled = true; }
    virtual void disable() { m_enabled = false; }
    virtual bool isEnabled() const { return m_enabled; }
    virtual int indexOfFocusable(const UIFocusableComponent* child) const;
    // The focus chain, in order; getFocusable is null out of range.
    int getFocusableCount() const { return static_cast<int>(m_focusChain.size()); }
    UIFocusableComponent* getFocusable(int index) const
    {
        return index >= 0 && index < getFocusableCount() ? m_focusChain[index] : nullptr;
    }

    void onKey(UINT key, UINT state, bool* handled) override;
    // The chain loses the child too; the focus stays on the same child, or is cleared when that child goes.
    void removeChild(ZanUINode* child, bool destroy) override;
    void removeAllChildren() override;
    void release() override;

protected:
    ~UIFocusableComponent() override;

private:
    std::vector<UIFocusableComponent*> m_focusChain;
    int m_focusIndex = -1;
    bool m_active = false;
    bool m_enabled = true;
};

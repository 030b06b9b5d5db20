// A list row that wants to know how near the view of its list it is, so that it can prepare or drop what it
// shows. The list tells it every frame in which it places its items.
#pragma once

#include "framework/ui/UIFocusableComponent.h"

class UIComponentListItemBase : public UIFocusableComponent {
public:
    // Levels: the row lies beyond the wake distance, within it, or in the view.
    static constexpr int kLevelFar = 0;
    static constexpr int kLevelNear = 1;
    static constexpr int kLevelVisible = 2;

    explicit UIComponentListItemBase(ZanUIDisplay* display)
        : UIFocusableComponent(display)
    {
    }

    virtual void setVisibilityLevel(int level) { m_level = level; }
    int getVisibilityLevel() const { return m_level; }

protected:
    ~UIComponentListItemBase() override = default;

private:
    int m_level = kLevelFar;
};

// What a check box or radio button tells its owner. Every operation does nothing unless the owner overrides it.
#pragma once

#include <platform/types.h>

class UIComponentStateButton;

class IUIComponentStateButtonListener {
public:
    // After a toggle that changed the state: UIComponentStateButton::kChecked or kUnchecked.
    virtual void onStateChanged(UIComponentStateButton* button, UINT markState) { }
    virtual void onPressed(UIComponentStateButton* button) { }
    virtual void onReleased(UIComponentStateButton* button) { }
    // The stylus came back into the box, or left it, during a press.
    virtual void onReentered(UIComponentStateButton* button) { }
    virtual void onLeft(UIComponentStateButton* button) { }

protected:
    virtual ~IUIComponentStateButtonListener() = default;
};

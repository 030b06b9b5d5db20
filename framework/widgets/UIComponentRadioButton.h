// The radio button: a state button that a tap checks and never unchecks.
#pragma once

#include "framework/widgets/UIComponentStateButton.h"

class UIComponentRadioButton : public UIComponentStateButton {
public:
    UIComponentRadioButton(ZanUIDisplay* display, ZanUIInputManager* input)
        : UIComponentStateButton(display, input, 1)
    {
    }

protected:
    ~UIComponentRadioButton() override = default;
};

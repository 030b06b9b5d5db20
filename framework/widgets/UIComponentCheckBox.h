// The check box: a state button that flips at each tap.
#pragma once

#include "framework/widgets/UIComponentStateButton.h"

class UIComponentCheckBox : public UIComponentStateButton {
public:
    UIComponentCheckBox(ZanUIDisplay* display, ZanUIInputManager* input)
        : UIComponentStateButton(display, input, 0)
    {
    }

protected:
    ~UIComponentCheckBox() override = default;
};

// What a text input field tells its owner.
#pragma once

#include <platform/types.h>

class UIComponentTextInput;

class IUIComponentTextInputListener {
public:
    // May refuse a typed character.
    virtual bool acceptChar(UIComponentTextInput* field, WCHAR character) = 0;
    virtual void onTextChanged(UIComponentTextInput* field) = 0;
    // Enter in a single-line field.
    virtual void onEnter(UIComponentTextInput* field) = 0;
    virtual void onFocusGained(UIComponentTextInput* field) = 0;
    virtual void onFocusLost(UIComponentTextInput* field) = 0;

protected:
    virtual ~IUIComponentTextInputListener() = default;
};

// Hears a button bar's selection change by the buttons' tags; -1 stands for no button.
#pragma once

class IButtonBarListener {
public:
    virtual void onSelectionChanged(int newTag, int oldTag) = 0;

protected:
    virtual ~IButtonBarListener() = default;
};

// What a shape button tells its owner: the events of the image button's listener, for a shape button. Every
// operation does nothing unless the owner overrides it.
#pragma once

class UIComponentShapeButton;

class IUIComponentShapeButtonListener {
public:
    virtual void onPressed(UIComponentShapeButton* button) { }
    virtual void onReentered(UIComponentShapeButton* button) { }
    virtual void onLeft(UIComponentShapeButton* button) { }
    virtual void onReleased(UIComponentShapeButton* button) { }
    // After onReleased, when the stylus was lifted inside.
    virtual void onClick(UIComponentShapeButton* button) { }

protected:
    virtual ~IUIComponentShapeButtonListener() = default;
};

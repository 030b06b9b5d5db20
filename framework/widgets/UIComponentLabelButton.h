// An image button with a text label: the label is centred in the button's box (moved by the button's label
// offsets), drawn two layers above the button, and set through the label operations, which do nothing without a
// label.
#pragma once

#include "framework/ui/ZanUIComponentButton.h"

#include <string>

class UIComponentText;

class UIComponentLabelButton : public ZanUIComponentButton {
public:
    // The label is two layers above the button.
    static constexpr UINT kLabelLayerOffset = 2;

    UIComponentLabelButton(
        ZanUIDisplay* display, ZanUIInputManager* input, ZanUIEffectManager* effects, ZanUIComponentFactory* factory);

    // The text component becomes the label and a child, keeping its layer (null leaves the button without one).
    void setLabel(UIComponentText* label);
    UIComponentText* getLabel() const { return m_label; }

    // The label gets the button's size and the text, sized to it, and is placed again.
    virtual void setLabelText(const std::wstring& text);
    virtual void setLabelFont(
        LONG size, const std::wstring& face, bool bold, bool italic, bool underline, bool strikeOut);
    // 0xRRGGBB.
    virtual void setLabelColourRgb(DWORD rgb);
    // 16.16 channels.
    virtual void setLabelColour(LONG red, LONG green, LONG blue);
    virtual void setLabelAlpha(LONG alpha);
    virtual void setLabelLineMode(int mode, UINT maxLines);
    virtual void setLabelAlignment(int alignment);

    void setLayer(UINT layer) override;
    void setSize(LONG width, LONG height) override;
    // The label at the box's centre moved by (x, y); the label image as the image button places it.
    void placeLabel(LONG x, LONG y) override;

protected:
    ~UIComponentLabelButton() override = default;

private:
    UIComponentText* m_label = nullptr;
};

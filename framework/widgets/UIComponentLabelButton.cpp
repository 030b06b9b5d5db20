/*
 * Adds a text label to an image button and keeps it fitted to the button's box. Changes of text,
 * font or size first give the label the button's size and then lay it out again, while colour,
 * alpha, line mode and text alignment are simply passed on.
 */
#include "framework/widgets/UIComponentLabelButton.h"

#include "framework/widgets/UIComponentText.h"

UIComponentLabelButton::UIComponentLabelButton(
    ZanUIDisplay* display, ZanUIInputManager* input, ZanUIEffectManager* effects, ZanUIComponentFactory* factory)
    : ZanUIComponentButton(display, input, effects, factory)
{
}

void UIComponentLabelButton::setLabel(UIComponentText* label)
{
    m_label = label;
    if (m_label == nullptr) return;
    addChild(m_label);
    layoutLabel();
}

void UIComponentLabelButton::setLabelText(const std::wstring& text)
{
    if (m_label == nullptr) return;
    // The size comes before the text, because setText fits the label to the size it has at that
    // moment.
    m_label->setSize(getWidth(), getHeight());
    m_label->setText(text, true);
    layoutLabel();
}

void UIComponentLabelButton::setLabelFont(
    LONG size, const std::wstring& face, bool bold, bool italic, bool underline, bool strikeOut)
{
    if (m_label == nullptr) return;
    m_label->setFont(size, face, bold, italic, underline, strikeOut);
    // Back to the button's full box, so that autosize does not start from the result of an earlier
    // fit.
    m_label->setSize(getWidth(), getHeight());
    m_label->autosize();
    layoutLabel();
}

void UIComponentLabelButton::setLabelColourRgb(DWORD rgb)
{
    if (m_label) m_label->setColour(rgb);
}

void UIComponentLabelButton::setLabelColour(LONG red, LONG green, LONG blue)
{
    // The qualified name picks the three-channel setColour of the base class and bypasses an
    // override in the text component.
    if (m_label) m_label->ZanUIComponent::setColour(red, green, blue);
}

void UIComponentLabelButton::setLabelAlpha(LONG alpha)
{
    if (m_label) m_label->setAlpha(alpha);
}

void UIComponentLabelButton::setLabelLineMode(int mode, UINT maxLines)
{
    if (m_label) m_label->setLineMode(mode, maxLines);
}

void UIComponentLabelButton::setLabelAlignment(int alignment)
{
    if (m_label) m_label->setTextAlignment(alignment);
}

void UIComponentLabelButton::setLayer(UINT layer)
{
    ZanUIComponentButton::setLayer(layer);
    if (m_label) m_label->setLayer(layer + kLabelLayerOffset);
}

void UIComponentLabelButton::setSize(LONG width, LONG height)
{
    ZanUIComponentButton::setSize(width, height);
    if (m_label == nullptr) return;
    // Read back from the button rather than taken from the arguments, so the label follows the
    // size the base class settled on.
    m_label->setSize(getWidth(), getHeight());
    layoutLabel();
}

void UIComponentLabelButton::placeLabel(LONG x, LONG y)
{
    ZanUIComponentButton::placeLabel(x, y);
    if (m_label == nullptr) return;
    LONG width = getWidth();
    LONG height = getHeight();
    // The box's start plus half its side is its centre: with a start of 0, a width of 100 and x =
    // 3 the label goes to 53.
    auto centreX = static_cast<LONG>(boxStart(getAlignment(), width, kAlignCentre, kAlignRight)) + width / 2;
    auto centreY = static_cast<LONG>(boxStart(getAlignment(), height, kAlignMiddle, kAlignBottom)) + height / 2;
    m_label->setAlignment(kAlignDefault);
    m_label->setPosition(centreX + x, centreY + y, 0);
}

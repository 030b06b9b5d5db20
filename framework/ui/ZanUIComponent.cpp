#include "framework/ui/ZanUIComponent.h"

#include "framework/ui/ZanUIComponentFactory.h"

ZanUIComponent::ZanUIComponent(ZanUIDisplay* display)
    : ZanUINode(display)
{
}

ZanUIComponent::~ZanUIComponent()
{
    // Images still on their way to this component are dropped.
    ZanUIComponentFactory::forgetComponent(this);
}

void ZanUIComponent::setColour(LONG red, LONG green, LONG blue)
{
    m_red = red;
    m_green = green;
    m_blue = blue;
}

void ZanUIComponent::setAlpha(LONG alpha)
{
    m_alpha = alpha;
}

#include "framework/ui/ZanUIComponent.h"

ZanUIComponent::ZanUIComponent(ZanUIDisplay* display)
    : ZanUINode(display)
{
}

ZanUIComponent::~ZanUIComponent() = default;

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

// The base of every widget and screen: a node with a colour, an alpha and an integer tag. Here colour and alpha
// are only kept; components that draw apply them to their sprites.
#pragma once

#include "framework/ui/ZanUINode.h"

class ZanUIComponent : public ZanUINode {
public:
    explicit ZanUIComponent(ZanUIDisplay* display);

    // Channels and alpha are 16.16, 1.0 full.
    virtual void setColour(LONG red, LONG green, LONG blue);
    virtual void setAlpha(LONG alpha);
    virtual LONG getAlpha() const { return m_alpha; }

    void setTag(int tag) { m_tag = tag; }
    int getTag() const { return m_tag; }

protected:
    ~ZanUIComponent() override;

    int m_tag = 0;
    LONG m_red = 0x10000;
    LONG m_green = 0x10000;
    LONG m_blue = 0x10000;
    LONG m_alpha = 0x10000;
};

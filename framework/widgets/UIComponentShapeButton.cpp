/*
 * Draws a button through one child sprite and turns touches into listener calls. setTextures()
 * gives the sprite a base texture and a second layer, and size, layer, alignment and alpha are
 * passed on to the same sprite. onTouch() keeps two facts apart: m_pressed says that a press which
 * began inside is still going on, m_state says whether the stylus is inside at the moment.
 * release() has to come last, as it leaves the input manager and gives up the textures before it
 * hands over to the base class.
 */
#include "framework/widgets/UIComponentShapeButton.h"

#include "framework/ui/FixedPoint.h"
#include "framework/ui/RedrawFlag.h"
#include "framework/ui/TextureCache.h"
#include "framework/ui/ZanUIInputManager.h"
#include "framework/ui/ZanUINodeSprite.h"
#include "framework/ui/ZanUITexture.h"

UIComponentShapeButton::UIComponentShapeButton(ZanUIDisplay* display, ZanUIInputManager* input)
    : ZanUIComponent(display)
    , m_sprite(new ZanUINodeSprite(display, nullptr))
    , m_input(input)
{
    m_sprite->setAlignment(kAlignLeft | kAlignTop);
    m_sprite->setPosition(0, 0, 0);
    m_sprite->setDrawUntextured(false);
    addChild(m_sprite);
    if (m_input) m_input->addListener(this, ZanUIInputManager::kMaskTouch);
}

void UIComponentShapeButton::setTextures(ZanUITexture* colour, ZanUITexture* mask)
{
    // The sprite lets go first, so that it does not hold a texture whose cache reference has
    // already been given back.
    m_sprite->setTexture(nullptr, ZanUINodeSprite::kModulate);
    TextureCache* cache = TextureCache::getInstance();
    // Each new texture came with a reference of its own, also when it is the old one.
    if (m_colour) cache->release(m_colour);
    m_colour = colour;
    if (m_mask) cache->release(m_mask);
    m_mask = mask;
    // The mask's coordinates run over its own content, whatever the colour texture's size.
    if (m_colour) m_sprite->setTexture(m_colour, ZanUINodeSprite::kModulate);
    if (m_mask) m_sprite->addLayer(m_mask, ZanUINodeSprite::kModulate);
    setRedrawNeeded(true);
}

// A press that began inside owns the gesture: later drags are handled even outside, and sliding
// out and in gives onLeft and onReentered once per crossing. Lifting inside gives onReleased and
// then onClick, lifting outside only onReleased.
void UIComponentShapeButton::onTouch(UINT type, const POINT* point, DWORD time, bool* handled)
{
    if (!m_enabled || point == nullptr || !testFlags(kFlagVisible)) return;
    bool inside = hitTest(*point);
    switch (type) {
    case kTouchPressed:
        if (!inside) {
            m_state = 0;
            return;
        }
        *handled = true;
        m_pressed = true;
        m_state = 1;
        if (m_listener) m_listener->onPressed(this);
        return;
    case kTouchDrag:
        if (!m_pressed) return;
        *handled = true;
        if (inside && m_state == 0) {
            m_state = 1;
            if (m_listener) m_listener->onReentered(this);
        } else if (!inside && m_state == 1) {
            m_state = 0;
            if (m_listener) m_listener->onLeft(this);
        }
        return;
    case kTouchDragEnded:
    case kTouchTap:
        if (m_pressed) {
            m_pressed = false;
            m_state = 0;
            *handled = true;
            if (m_listener) m_listener->onReleased(this);
            // Last: the listener may release the button here.
            if (inside && m_listener) m_listener->onClick(this);
            return;
        }
        m_state = 0;
        return;
    default:
        return;
    }
}

void UIComponentShapeButton::release()
{
    if (m_input) m_input->removeListener(this);
    m_input = nullptr;
    m_sprite->setTexture(nullptr, ZanUINodeSprite::kModulate);
    setTextures(nullptr, nullptr);
    ZanUIComponent::release();
}

void UIComponentShapeButton::setLayer(UINT layer)
{
    ZanUIComponent::setLayer(layer);
    m_sprite->setLayer(layer);
}

void UIComponentShapeButton::setSize(LONG width, LONG height)
{
    // One zero side replaces both: 0 by 30 with a 48 x 20 texture becomes 48 x 20. With no colour
    // texture the given sides stand as they are.
    if ((width == 0 || height == 0) && m_colour) {
        width = fixedFromInt(static_cast<LONG>(m_colour->getWidth()));
        height = fixedFromInt(static_cast<LONG>(m_colour->getHeight()));
    }
    ZanUIComponent::setSize(width, height);
    m_sprite->setSize(width, height);
}

void UIComponentShapeButton::setAlignment(UINT flags)
{
    ZanUIComponent::setAlignment(flags);
    markDirty();
    m_sprite->setAlignment(flags);
}

void UIComponentShapeButton::setAlpha(LONG alpha)
{
    m_alpha = alpha;
    m_sprite->setAlpha(alpha);
}

/*
 * Draws a node between two textured sprites and passes layer, alignment and alpha on to them. The
 * constructor and setContent keep the child order front, content, back by swapping siblings. For
 * each texture set, setTextures holds one cache reference, and release calls it with nulls while
 * the sprites are still there.
 */
#include "framework/widgets/UIComponentHalo.h"

#include "framework/ui/FixedPoint.h"
#include "framework/ui/TextureCache.h"
#include "framework/ui/ZanUINodeSprite.h"
#include "framework/ui/ZanUITexture.h"

UIComponentHalo::UIComponentHalo(ZanUIDisplay* display)
    : ZanUIComponent(display)
    , m_front(new ZanUINodeSprite(display, nullptr))
    , m_back(new ZanUINodeSprite(display, nullptr))
{
    // An earlier sibling is drawn over a later one: the front sprite comes first.
    for (ZanUINodeSprite* sprite : { m_back, m_front }) {
        sprite->setAlignment(kAlignLeft | kAlignTop);
        sprite->setPosition(0, 0, 0);
        sprite->clearFlags(kFlagVisible, false);
    }
    addChild(m_back);
    addChild(m_front);
    swapChildren(0, 1);
}

void UIComponentHalo::setContent(ZanUINode* content)
{
    // Setting the same node again must stop here, since the removal below would destroy the very
    // node that is then added.
    if (content == m_content) return;
    if (m_content) removeChild(m_content, true);
    m_content = content;
    if (content == nullptr) return;
    addChild(content);
    // Front, content, back: the content is drawn over the back sprite and under the front one.
    if (getChildCount() > 2) swapChildren(1, 2);
}

void UIComponentHalo::show(ZanUINodeSprite* sprite, ZanUITexture* texture)
{
    sprite->setTexture(texture, ZanUINodeSprite::kModulate);
    if (texture) {
        sprite->setFlags(kFlagVisible, false);
    } else {
        sprite->clearFlags(kFlagVisible, false);
    }
}

void UIComponentHalo::setTextures(ZanUITexture* front, ZanUITexture* back)
{
    TextureCache* cache = TextureCache::getInstance();
    // Both sprites drop their textures before the cache gets them back, so that neither points at
    // a texture the cache may free.
    m_front->setTexture(nullptr, ZanUINodeSprite::kModulate);
    m_back->setTexture(nullptr, ZanUINodeSprite::kModulate);
    // Each new texture came with a reference of its own, also when it is the old one.
    if (m_frontTexture) cache->release(m_frontTexture);
    if (m_backTexture) cache->release(m_backTexture);
    m_frontTexture = front;
    m_backTexture = back;
    show(m_front, front);
    show(m_back, back);
}

bool UIComponentHalo::hitTest(const POINT& point) const
{
    return m_content != nullptr && m_content->hitTest(point);
}

void UIComponentHalo::release()
{
    setTextures(nullptr, nullptr);
    m_content = nullptr;
    ZanUIComponent::release();
}

void UIComponentHalo::setLayer(UINT layer)
{
    ZanUIComponent::setLayer(layer);
    m_front->setLayer(layer);
    m_back->setLayer(layer);
    if (m_content) m_content->setLayer(layer);
}

void UIComponentHalo::setSize(LONG width, LONG height)
{
    ZanUITexture* natural = m_frontTexture ? m_frontTexture : m_backTexture;
    // One side of 0 replaces both sides: with a 64 by 32 texture, a width of 0 and a height of 10
    // pixels give 64 by 32. The content keeps its own size.
    if ((width == 0 || height == 0) && natural) {
        width = fixedFromInt(static_cast<LONG>(natural->getWidth()));
        height = fixedFromInt(static_cast<LONG>(natural->getHeight()));
    }
    ZanUIComponent::setSize(width, height);
    m_front->setSize(width, height);
    m_back->setSize(width, height);
}

void UIComponentHalo::setAlignment(UINT flags)
{
    ZanUIComponent::setAlignment(flags);
    m_front->setAlignment(flags);
    m_back->setAlignment(flags);
    if (m_content) m_content->setAlignment(flags);
}

void UIComponentHalo::setAlpha(LONG alpha)
{
    m_alpha = alpha;
    m_front->setAlpha(alpha);
    m_back->setAlpha(alpha);
    // Alpha reaches the content only when it is a component; another kind of node keeps its own.
    if (auto* content = dynamic_cast<ZanUIComponent*>(m_content)) content->setAlpha(alpha);
}

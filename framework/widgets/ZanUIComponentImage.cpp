/*
 * Passes an image's settings on to its sprite and holds one reference to a texture from the shared
 * cache. The sprite arrives separately, so the setters also run without one. Size, layer and
 * alignment go through the base class before the sprite gets them.
 */
#include "framework/widgets/ZanUIComponentImage.h"

#include "framework/ui/FixedPoint.h"
#include "framework/ui/TextureCache.h"
#include "framework/ui/ZanUINodeSprite.h"

ZanUIComponentImage::ZanUIComponentImage(ZanUIDisplay* display)
    : ZanUIComponent(display)
{
}

void ZanUIComponentImage::setTexture(ZanUITexture* texture)
{
    // The sprite moves to the new texture first, so it no longer shows the old one when that
    // reference is given back.
    if (m_sprite) m_sprite->setTexture(texture, ZanUINodeSprite::kModulate);
    // The new texture came with a reference of its own, also when it is the same one.
    if (m_texture) TextureCache::getInstance()->release(m_texture);
    m_texture = texture;
}

void ZanUIComponentImage::setFlipH(bool flip)
{
    if (m_sprite == nullptr) return;
    m_sprite->setFlipH(flip);
    // The flip reaches the coordinates with the next texture.
    if (m_texture) m_sprite->setTexture(m_texture, ZanUINodeSprite::kModulate);
}

void ZanUIComponentImage::release()
{
    // The sprite must not release the shared texture as its own.
    if (m_sprite) m_sprite->setTexture(nullptr, ZanUINodeSprite::kModulate);
    if (m_texture) TextureCache::getInstance()->release(m_texture);
    m_texture = nullptr;
    // An attached sprite is a child and is left to the base class; only an unattached one is
    // released here.
    if (m_sprite && m_sprite->getParent() != this) m_sprite->release();
    m_sprite = nullptr;
    ZanUIComponent::release();
}

void ZanUIComponentImage::setLayer(UINT layer)
{
    ZanUIComponent::setLayer(layer);
    if (m_sprite) m_sprite->setLayer(layer);
}

void ZanUIComponentImage::setSize(LONG width, LONG height)
{
    // One zero side replaces both: width 0 with any height on a 64 by 32 texture gives 64 by 32 in
    // fixed point. Without a sprite, zeros pass through unchanged.
    if (m_sprite && (width == 0 || height == 0)) {
        UINT textureWidth = 0;
        UINT textureHeight = 0;
        m_sprite->getTextureSize(&textureWidth, &textureHeight);
        width = fixedFromInt(static_cast<LONG>(textureWidth));
        height = fixedFromInt(static_cast<LONG>(textureHeight));
    }
    ZanUIComponent::setSize(width, height);
    if (m_sprite) m_sprite->setSize(width, height);
}

void ZanUIComponentImage::setAlignment(UINT flags)
{
    ZanUIComponent::setAlignment(flags);
    markDirty();
    if (m_sprite) m_sprite->setAlignment(flags);
}

void ZanUIComponentImage::setAlpha(LONG alpha)
{
    m_alpha = alpha;
    if (m_sprite) m_sprite->setAlpha(alpha);
}

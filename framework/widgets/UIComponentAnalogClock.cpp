/*
 * Draws the local time with three sprites: a dial and two hands that turn around its centre.
 * update() sets both rotations anew each frame, while setSize and setAlignment keep the sprites on
 * the centre of the clock's box. The clock takes over the textures passed to setTextures and gives
 * them back to the cache when they are replaced or on release().
 */
#include "framework/widgets/UIComponentAnalogClock.h"

#include "framework/ui/FixedPoint.h"
#include "framework/ui/TextureCache.h"
#include "framework/ui/ZanUINodeSprite.h"

#include <platform/time.h>

namespace {

// White corner colours leave a modulated texture its own colours.
ZanUINodeSprite* makeSprite(ZanUIDisplay* display, UINT alignment)
{
    auto* sprite = new ZanUINodeSprite(display, nullptr);
    sprite->setCornerColours(kFixedOne, kFixedOne, kFixedOne, kFixedOne);
    sprite->setAlignment(alignment);
    return sprite;
}

} // namespace

UIComponentAnalogClock::UIComponentAnalogClock(ZanUIDisplay* display)
    : ZanUIComponent(display)
    , m_dial(makeSprite(display, kAlignCentre | kAlignMiddle))
    , m_hourHand(makeSprite(display, kAlignLeft | kAlignMiddle))
    , m_minuteHand(makeSprite(display, kAlignLeft | kAlignMiddle))
{
    // The hands first, so that they are drawn over the dial.
    addChild(m_hourHand);
    addChild(m_minuteHand);
    addChild(m_dial);
}

// A hand is aligned by its left end, so rotation 0 points right, to three o'clock, and positive
// angles turn clockwise. Half past six gives 270 - (12 - 6.5) * 30 = 105, which is 15 degrees past
// straight down. Fractions of a degree are dropped.
LONG UIComponentAnalogClock::hourRotation(int hour, int minute)
{
    float hours = static_cast<float>(minute) * 0.016666668f + static_cast<float>(hour % 12);
    auto degrees = static_cast<LONG>(270.0f - (12.0f - hours) * 30.0f);
    return fixedFromInt(degrees);
}

// Minute 15 gives 0, minute 0 gives -90 (straight up) and minute 30 gives 90.
LONG UIComponentAnalogClock::minuteRotation(int minute)
{
    return fixedFromInt((minute - 15) * 6);
}

void UIComponentAnalogClock::update(LayerLists& lists)
{
    SYSTEMTIME now {};
    GetLocalTime(&now);
    m_hourHand->setRotation(hourRotation(now.wHour, now.wMinute));
    m_minuteHand->setRotation(minuteRotation(now.wMinute));
    ZanUIComponent::update(lists);
}

// A null texture just empties the slot, which is how release() gives all three back.
void UIComponentAnalogClock::replaceTexture(ZanUINodeSprite* sprite, ZanUITexture*& slot, ZanUITexture* texture)
{
    // The sprite lets go of the old one first: the cache's textures are the cache's to release.
    sprite->setTexture(texture, ZanUINodeSprite::kModulate);
    if (slot) TextureCache::getInstance()->release(slot);
    slot = texture;
}

void UIComponentAnalogClock::release()
{
    replaceTexture(m_dial, m_dialTexture, nullptr);
    replaceTexture(m_hourHand, m_hourTexture, nullptr);
    replaceTexture(m_minuteHand, m_minuteTexture, nullptr);
    ZanUIComponent::release();
}

// Sizes are left as they are. To take the dial's own size, call setSize with a zero after this.
void UIComponentAnalogClock::setTextures(ZanUITexture* dial, ZanUITexture* hourHand, ZanUITexture* minuteHand)
{
    replaceTexture(m_dial, m_dialTexture, dial);
    replaceTexture(m_hourHand, m_hourTexture, hourHand);
    replaceTexture(m_minuteHand, m_minuteTexture, minuteHand);
}

void UIComponentAnalogClock::setLayer(UINT layer)
{
    ZanUIComponent::setLayer(layer);
    for (ZanUINodeSprite* sprite : { m_dial, m_hourHand, m_minuteHand })
        sprite->setLayer(layer);
}

void UIComponentAnalogClock::setSize(LONG width, LONG height)
{
    // One zero is enough to take both measures from the dial's texture; the other argument is then
    // ignored.
    if (width == 0 || height == 0) {
        UINT pixelWidth = 0;
        UINT pixelHeight = 0;
        m_dial->getTextureSize(&pixelWidth, &pixelHeight);
        width = fixedFromInt(static_cast<LONG>(pixelWidth));
        height = fixedFromInt(static_cast<LONG>(pixelHeight));
    }
    ZanUIComponent::setSize(width, height);
    m_dial->setSize(width, height);
    // The hands are about 0.6 and 0.8 of half the width: close to 60 and 80 for a clock 200 wide.
    m_hourHand->setSize(fixedMultiply(width / 2, 0x9999), height / 16);
    m_minuteHand->setSize(fixedMultiply(width / 2, 0xCCCC), height / 16);
    // The centre depends on the size, so the sprites are placed again.
    setAlignment(getAlignment());
}

void UIComponentAnalogClock::setAlignment(UINT flags)
{
    ZanUIComponent::setAlignment(flags);
    markDirty();
    // The centre of the clock's box, from its position.
    LONG x = (flags & kAlignLeft) ? getWidth() / 2 : (flags & kAlignRight) ? -getWidth() / 2 : 0;
    LONG y = (flags & kAlignTop) ? getHeight() / 2 : (flags & kAlignBottom) ? -getHeight() / 2 : 0;
    // With left and top alignment a box of 200 by 100 has its centre at (100, 50); with right
    // alignment x is -100. The hands' inner ends lie on the same point as the dial's middle.
    for (ZanUINodeSprite* sprite : { m_dial, m_hourHand, m_minuteHand })
        sprite->setPosition(x, y, 0);
}

void UIComponentAnalogClock::setAlpha(LONG alpha)
{
    ZanUIComponent::setAlpha(alpha);
    for (ZanUINodeSprite* sprite : { m_dial, m_hourHand, m_minuteHand })
        sprite->setAlpha(alpha);
}

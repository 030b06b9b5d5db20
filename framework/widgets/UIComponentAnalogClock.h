// An hour hand and a minute hand turned over a dial every frame from the local time. Each hand turns about its
// left end, which lies at the centre of the clock.
#pragma once

#include "framework/ui/ZanUIComponent.h"

class ZanUINodeSprite;
class ZanUITexture;

class UIComponentAnalogClock : public ZanUIComponent {
public:
    explicit UIComponentAnalogClock(ZanUIDisplay* display);

    void update(LayerLists& lists) override;
    // The sprites lose their textures, which go back to the texture cache.
    void release() override;
    void setLayer(UINT layer) override;
    // The dial gets the size (its image's size, which becomes the clock's, when a side is 0); the hands 0.6 and
    // 0.8 of the radius long and a sixteenth of the height wide.
    void setSize(LONG width, LONG height) override;
    void setAlignment(UINT flags) override;
    void setAlpha(LONG alpha) override;

    // Textures of the texture cache, now the clock's; each replaces (and gives back) the one before.
    void setTextures(ZanUITexture* dial, ZanUITexture* hourHand, ZanUITexture* minuteHand);

    // 16.16 degrees from +x, clockwise on the screen (y grows downwards): -90 points up.
    static LONG hourRotation(int hour, int minute);
    static LONG minuteRotation(int minute);

    ZanUINodeSprite* getDial() const { return m_dial; }
    ZanUINodeSprite* getHourHand() const { return m_hourHand; }
    ZanUINodeSprite* getMinuteHand() const { return m_minuteHand; }

protected:
    ~UIComponentAnalogClock() override = default;

private:
    static void replaceTexture(ZanUINodeSprite* sprite, ZanUITexture*& slot, ZanUITexture* texture);

    ZanUINodeSprite* m_dial;
    ZanUINodeSprite* m_hourHand;
    ZanUINodeSprite* m_minuteHand;
    ZanUITexture* m_dialTexture = nullptr;
    ZanUITexture* m_hourTexture = nullptr;
    ZanUITexture* m_minuteTexture = nullptr;
};

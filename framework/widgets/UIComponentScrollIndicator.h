// A thin bar that shows which part of a list's content is in view: a frame with a thumb, each a sprite with an
// inner sprite one pixel in. It follows a list as its movement listener, fades in while the list moves and fades
// out again 1000 ms after it came to rest.
#pragma once

#include "framework/ui/ZanUIComponent.h"
#include "framework/widgets/IUIListMovementListener.h"

#include <cstdint>
#include <platform/kernel.h>

class ZanUIEffect;
class ZanUIEffectManager;
class ZanUIInterpolationEffect;
class ZanUINodeSprite;

class UIComponentScrollIndicator : public ZanUIComponent, public IUIListMovementListener {
public:
    static constexpr LONG kMinimumThumb = 8 << 16;
    static constexpr DWORD kFadeTime = 250;
    static constexpr DWORD kFadeOutDelay = 1000;

    UIComponentScrollIndicator(ZanUIDisplay* display, ZanUIEffectManager* effects);

    // Makes the four sprites (left-top aligned, layer 6, the standard colours) and the fade effect, which shows
    // the bar for a second and then fades it out. E_OUTOFMEMORY, or E_FAIL without an effect manager; the bar
    // is unusable then.
    HRESULT create();

    void release() override;
    void setLayer(UINT layer) override;
    void setSize(LONG width, LONG height) override;
    void onListMoved(LONG viewHeight, std::int64_t contentHeight, std::int64_t offset) override;

    // 16.16 channels.
    void setFrameColour(LONG red, LONG green, LONG blue);
    void setFrameInnerColour(LONG red, LONG green, LONG blue);
    void fade(bool in);
    void onFadeEvent(int event, ZanUIEffect* effect);

    // Lays the bar out for the range and its visible part (64-bit 16.16); nothing when either is empty or all
    // four equal the last ones.
    void layoutBar(std::int64_t rangeStart, std::int64_t rangeEnd, std::int64_t visibleStart, std::int64_t visibleEnd);
    ZanUINodeSprite* getFrameSprite() const { return m_frame; }
    ZanUINodeSprite* getThumbSprite() const { return m_thumb; }
    ZanUINodeSprite* getThumbInnerSprite() const { return m_thumbInner; }
    bool isFadingIn() const { return m_fadingIn; }

protected:
    ~UIComponentScrollIndicator() override;

private:
    void layout();
    ZanUINodeSprite* makeSprite(LONG red, LONG green, LONG blue);

    ZanUIEffectManager* m_effects;
    ZanUIInterpolationEffect* m_fade = nullptr;
    bool m_fadingIn = false;
    ZanUINodeSprite* m_frame = nullptr;
    ZanUINodeSprite* m_frameInner = nullptr;
    ZanUINodeSprite* m_thumb = nullptr;
    ZanUINodeSprite* m_thumbInner = nullptr;
    std::int64_t m_rangeStart = -1;
    std::int64_t m_rangeEnd = -1;
    std::int64_t m_visibleStart = -1;
    std::int64_t m_visibleEnd = -1;
};

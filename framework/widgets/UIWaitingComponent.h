// The turning busy indicator: an inner image turned at a fixed speed while the indicator is visible through its
// alpha, which the owner fades by restarting the kept fade effect with other values.
#pragma once

#include "framework/ui/ZanUIComponent.h"

class ZanUIComponentImage;
class ZanUIEffect;
class ZanUIEffectManager;
class ZanUIInterpolationEffect;

class UIWaitingComponent : public ZanUIComponent {
public:
    static constexpr LONG kDegreesPerSecond = 360;

    UIWaitingComponent(ZanUIDisplay* display, ZanUIEffectManager* effects);

    // The inner image, added as a child.
    void setImage(ZanUIComponentImage* image);
    ZanUIComponentImage* getImage() const { return m_image; }
    // The kept effect whose value is the indicator's alpha (made by the factory).
    void setFadeEffect(ZanUIInterpolationEffect* effect) { m_fadeEffect = effect; }
    ZanUIInterpolationEffect* getFadeEffect() const { return m_fadeEffect; }
    ZanUIEffectManager* getEffectManager() const { return m_effects; }
    void onFadeEvent(int event, ZanUIEffect* effect);
    // 16.16 degrees, always below 360.
    LONG getAngle() const { return m_angle; }
    LONG getIndicatorAlpha() const { return m_indicatorAlpha; }

    // Turns the image by the time since the last frame while the alpha is above 0, then visits the subtree.
    void update(LayerLists& lists) override;
    // Stops the fade effect, whose events would find the indicator gone.
    void release() override;
    void setLayer(UINT layer) override;

protected:
    ~UIWaitingComponent() override = default;

private:
    LONG m_speed = kDegreesPerSecond;
    LONG m_angle = 0;
    ZanUIComponentImage* m_image = nullptr;
    ZanUIEffectManager* m_effects;
    ZanUIInterpolationEffect* m_fadeEffect = nullptr;
    DWORD m_lastTick;
    LONG m_indicatorAlpha = 0;
};

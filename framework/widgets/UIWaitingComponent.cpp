/*
 * Turns a child image by the time that has passed since the previous frame, while an effect
 * callback sets that image's alpha. onFadeEvent stores the alpha and update reads it, so a
 * faded-out image is not turned. The image is optional: without one, the callback and the turning
 * do nothing and the rest goes to the base class.
 */
#include "framework/widgets/UIWaitingComponent.h"

#include "framework/ui/FixedPoint.h"
#include "framework/ui/ZanUIInterpolationEffect.h"
#include "framework/widgets/ZanUIComponentImage.h"

#include <cstdint>
#include <platform/kernel.h>

namespace {

constexpr std::int64_t kFullTurn = std::int64_t { 360 } << 16;

} // namespace

UIWaitingComponent::UIWaitingComponent(ZanUIDisplay* display, ZanUIEffectManager* effects)
    : ZanUIComponent(display)
    , m_effects(effects)
    // From now, not from the counter's start: the first frame turns by one frame's time.
    , m_lastTick(GetTickCount())
{
}

void UIWaitingComponent::setImage(ZanUIComponentImage* image)
{
    m_image = image;
    if (image) addChild(image);
}

void UIWaitingComponent::onFadeEvent(int event, ZanUIEffect* effect)
{
    if (m_image == nullptr || effect == nullptr) return;
    m_indicatorAlpha = effect->getValue(0);
    m_image->setAlpha(m_indicatorAlpha);
}

void UIWaitingComponent::update(LayerLists& lists)
{
    DWORD now = GetTickCount();
    DWORD elapsed = now - m_lastTick;
    // Taken on hidden frames too, so an indicator that fades in again goes on from its old angle
    // instead of jumping by the hidden time.
    m_lastTick = now;
    if (m_image && m_indicatorAlpha != 0) {
        // Kept within one turn, so the angle never overflows however long the indicator runs.
        std::int64_t turned = ((static_cast<std::int64_t>(elapsed) << 16) / 1000) * m_speed;
        // For a 16 ms frame, (16 << 16) / 1000 is 1048, and 1048 * 360 is 377280, about 5.76
        // degrees in 16.16.
        m_angle = static_cast<LONG>((m_angle + turned) % kFullTurn);
        m_image->setRotation(m_angle);
    }
    ZanUIComponent::update(lists);
}

void UIWaitingComponent::release()
{
    if (m_fadeEffect) m_fadeEffect->stop();
    m_fadeEffect = nullptr;
    m_image = nullptr;
    ZanUIComponent::release();
}

void UIWaitingComponent::setLayer(UINT layer)
{
    if (m_image) m_image->setLayer(layer);
    ZanUIComponent::setLayer(layer);
}

/*
 * Turns a list's view and content heights into the position and length of a thumb inside a frame,
 * and fades the whole bar in and out. The list's reports go through onListMoved to layoutBar,
 * which drops unchanged ones; a real change reaches layout, which places the sprites and starts a
 * fade in. One interpolation effect serves both directions: its events set the sprites' alpha, and
 * a completed fade in starts the delayed fade out. create must succeed first, as layout and fade
 * do nothing without the sprites and the effect.
 */
#include "framework/widgets/UIComponentScrollIndicator.h"

#include "framework/ui/ZanUIEffectCallback.h"
#include "framework/ui/ZanUIEffectManager.h"
#include "framework/ui/ZanUIInterpolationEffect.h"
#include "framework/ui/ZanUINodeSprite.h"

#include <algorithm>
#include <new>

namespace {

constexpr UINT kSpriteLayer = 6;
constexpr LONG kOnePixel = 1 << 16;

} // namespace

UIComponentScrollIndicator::UIComponentScrollIndicator(ZanUIDisplay* display, ZanUIEffectManager* effects)
    : ZanUIComponent(display)
    , m_effects(effects)
{
}

UIComponentScrollIndicator::~UIComponentScrollIndicator() = default;

ZanUINodeSprite* UIComponentScrollIndicator::makeSprite(LONG red, LONG green, LONG blue)
{
    auto* sprite = new (std::nothrow) ZanUINodeSprite(getDisplay(), nullptr);
    if (sprite == nullptr) return nullptr;
    sprite->setAlignment(kAlignLeft | kAlignTop);
    sprite->setLayer(kSpriteLayer);
    sprite->setCornerColours(red, green, blue, 0x10000);
    addChild(sprite);
    return sprite;
}

HRESULT UIComponentScrollIndicator::create()
{
    if (m_effects == nullptr) return E_FAIL;
    m_frame = makeSprite(0x6868, 0x7676, 0x8686);
    m_frameInner = makeSprite(0x8A8A, 0x9797, 0xA5A5);
    m_thumb = makeSprite(0x6868, 0x7676, 0x8686);
    m_thumbInner = makeSprite(0xDCDC, 0xE0E0, 0xE4E4);
    if (!m_frame || !m_frameInner || !m_thumb || !m_thumbInner) return E_OUTOFMEMORY;
    auto* callback = new (std::nothrow)
        ZanUIEffectCallback<UIComponentScrollIndicator>(this, &UIComponentScrollIndicator::onFadeEvent);
    if (callback == nullptr) return E_OUTOFMEMORY;
    ZanUIInterpolationEffect* fade = nullptr;
    HRESULT result = m_effects->createInterpolationEffect(callback, &fade);
    // Without an effect there is nobody to take the callback over, so it is deleted here.
    if (FAILED(result)) {
        delete callback;
        return result;
    }
    // Full alpha for 1000 ms, then down to 0 over 250 ms, so the bar is gone after 1250 ms unless
    // the list moves.
    fade->setupSingle(0x10000, 0, kFadeTime, kFadeOutDelay, ZanUIInterpolationEffect::kModeLinear,
        ZanUIInterpolationEffect::kCurveLinear);
    // The same effect is restarted by each later fade, so it has to outlast its first run.
    fade->setKeep(true);
    // Listed now when made off the UI thread; nothing when it is listed already.
    m_effects->add(fade, nullptr);
    m_fade = fade;
    return S_OK;
}

void UIComponentScrollIndicator::release()
{
    // Its next event would find the indicator gone.
    if (m_fade) m_fade->stop();
    m_fade = nullptr;
    ZanUIComponent::release();
}

void UIComponentScrollIndicator::setLayer(UINT layer)
{
    ZanUIComponent::setLayer(layer);
    for (ZanUINodeSprite* sprite : { m_frame, m_frameInner, m_thumb, m_thumbInner })
        if (sprite) sprite->setLayer(layer);
}

void UIComponentScrollIndicator::setSize(LONG width, LONG height)
{
    ZanUIComponent::setSize(width, height);
    layout();
}

void UIComponentScrollIndicator::onListMoved(LONG viewHeight, std::int64_t contentHeight, std::int64_t offset)
{
    layoutBar(0, contentHeight, offset, offset + viewHeight);
}

void UIComponentScrollIndicator::setFrameColour(LONG red, LONG green, LONG blue)
{
    // The present alpha is written back with the colour, so a fade that is running does not jump.
    for (ZanUINodeSprite* sprite : { m_frame, m_thumb })
        if (sprite) sprite->setCornerColours(red, green, blue, sprite->getAlpha());
}

void UIComponentScrollIndicator::setFrameInnerColour(LONG red, LONG green, LONG blue)
{
    if (m_frameInner) m_frameInner->setCornerColours(red, green, blue, m_frameInner->getAlpha());
}

void UIComponentScrollIndicator::layoutBar(
    std::int64_t rangeStart, std::int64_t rangeEnd, std::int64_t visibleStart, std::int64_t visibleEnd)
{
    if (rangeEnd <= rangeStart || visibleEnd <= visibleStart) return;
    // The list reports every frame, also at rest. Without this test each report would start the
    // fade in again and the bar would never fade out.
    if (rangeStart == m_rangeStart && rangeEnd == m_rangeEnd && visibleStart == m_visibleStart
        && visibleEnd == m_visibleEnd)
        return;
    m_rangeStart = rangeStart;
    m_rangeEnd = rangeEnd;
    m_visibleStart = visibleStart;
    m_visibleEnd = visibleEnd;
    layout();
}

void UIComponentScrollIndicator::layout()
{
    // True until the first report, as all four fields start at -1; a setSize before that only
    // stores the size.
    if (m_rangeEnd <= m_rangeStart || m_visibleEnd <= m_visibleStart) return;
    if (!m_frame || !m_frameInner || !m_thumb || !m_thumbInner) return;
    // A list pulled past its end reports a view partly outside the range: -20 to 80 becomes 0 to
    // 80, which shortens the thumb.
    std::int64_t visibleStart = std::clamp(m_visibleStart, m_rangeStart, m_rangeEnd);
    std::int64_t visibleEnd = std::clamp(m_visibleEnd, m_rangeStart, m_rangeEnd);
    // Bar length per content length as 16.16. A bar of 100 pixels for 400 pixels of content gives
    // 16384, a quarter, so a view from 100 to 200 makes a thumb 25 long at 25.
    std::int64_t scale = static_cast<std::int64_t>(getHeight()) * 65536 / (m_rangeEnd - m_rangeStart);
    std::int64_t length = ((visibleEnd - visibleStart) * scale) >> 16;
    std::int64_t top = (visibleStart * scale) >> 16;
    if (length < kMinimumThumb) {
        length = kMinimumThumb;
        // The lengthened thumb keeps its lower end where the view ends, so it cannot run out of
        // the bar at the bottom; near the top it is held at 0.
        top = std::max<std::int64_t>(((visibleEnd * scale) >> 16) - length, 0);
    }
    LONG width = getWidth();
    LONG height = getHeight();
    m_frame->setSize(width, height);
    m_frame->setPosition(0, 0, 0);
    m_frameInner->setSize(width - 2 * kOnePixel, height - 2 * kOnePixel);
    m_frameInner->setPosition(kOnePixel, kOnePixel, 0);
    m_thumb->setSize(width, static_cast<LONG>(length));
    m_thumb->setPosition(0, static_cast<LONG>(top), 0);
    m_thumbInner->setSize(width - 2 * kOnePixel, static_cast<LONG>(length) - 2 * kOnePixel);
    m_thumbInner->setPosition(kOnePixel, static_cast<LONG>(top) + kOnePixel, 0);
    // Content that is wholly in view never brings the bar up.
    if (visibleStart > m_rangeStart || visibleEnd < m_rangeEnd) fade(true);
}

void UIComponentScrollIndicator::fade(bool in)
{
    if (m_fade == nullptr) return;
    // Read before the restart: a fade in that interrupts a fade out goes on from the alpha
    // reached, such as 0x8000, instead of from 0.
    LONG from = in ? m_fade->value() : 0x10000;
    m_fade->restart(m_effects->getTime());
    if (in)
        m_fade->setupSingle(from, 0x10000, kFadeTime, 0, ZanUIInterpolationEffect::kModeLinear,
            ZanUIInterpolationEffect::kCurveLinear);
    else
        m_fade->setupSingle(0x10000, 0, kFadeTime, kFadeOutDelay, ZanUIInterpolationEffect::kModeLinear,
            ZanUIInterpolationEffect::kCurveLinear);
    m_fadingIn = in;
}

void UIComponentScrollIndicator::onFadeEvent(int event, ZanUIEffect* effect)
{
    LONG value = effect->getValue(0);
    // fade(false) clears m_fadingIn, so the events during the delay, still at full alpha, do not
    // restart the fade out again and again.
    if (m_fadingIn && value >= 0x10000) fade(false);
    for (ZanUINodeSprite* sprite : { m_frame, m_frameInner, m_thumb, m_thumbInner })
        if (sprite) sprite->setAlpha(value);
}

/*
 * Keeps a time position and a duration and turns them into the width of the bar sprite. Every
 * change of position, duration or size ends in updateBar. Set the duration before the position:
 * the clamped value is stored, so a position set while the duration is still 0 becomes 0.
 */
#include "framework/widgets/TimeSlider.h"

#include "framework/ui/ZanUINodeSprite.h"

namespace {

// Spreads 0 to 255 over 16.16: 255 * 257 = 65535, just under 1.0.
constexpr LONG channel(LONG value)
{
    return value * 257;
}

ZanUINodeSprite* makeSprite(ZanUIDisplay* display, LONG red, LONG green, LONG blue)
{
    auto* sprite = new ZanUINodeSprite(display, nullptr);
    sprite->setCornerColours(red, green, blue, 0x10000);
    sprite->setAlignment(ZanUINode::kAlignLeft | ZanUINode::kAlignTop);
    sprite->setPosition(0, 0, 0);
    return sprite;
}

} // namespace

TimeSlider::TimeSlider(ZanUIDisplay* display)
    : ZanUIComponent(display)
    , m_track(makeSprite(display, channel(71), channel(118), channel(72)))
    , m_bar(makeSprite(display, 0x10000, 0x10000, 0x10000))
{
    // The bar first: an earlier sibling is drawn over a later one.
    addChild(m_bar);
    addChild(m_track);
}

void TimeSlider::setLayer(UINT layer)
{
    ZanUIComponent::setLayer(layer);
    m_bar->setLayer(layer);
    m_track->setLayer(layer);
}

void TimeSlider::setSize(LONG width, LONG height)
{
    ZanUIComponent::setSize(width, height);
    m_track->setSize(width, height);
    // The bar's length comes from the new width, so the base class has to be given it first.
    updateBar();
}

void TimeSlider::setAlpha(LONG alpha)
{
    ZanUIComponent::setAlpha(alpha);
    m_bar->setAlpha(alpha);
    m_track->setAlpha(alpha);
}

void TimeSlider::setPosition(std::int64_t position)
{
    m_position = position;
    updateBar();
}

void TimeSlider::setDuration(std::int64_t duration)
{
    m_duration = duration;
    updateBar();
}

// Position 30 of 120 gives a scale of 16384, and a track 200 wide gets a bar of 50. The product
// needs 64 bits before the shift.
void TimeSlider::updateBar()
{
    if (m_position < 0) m_position = 0;
    if (m_position > m_duration) m_position = m_duration;
    double fraction = m_duration == 0 ? 0.0 : static_cast<double>(m_position) / static_cast<double>(m_duration);
    auto scale = static_cast<LONG>(static_cast<float>(fraction) * 65536.0f);
    m_bar->setSize(static_cast<LONG>((static_cast<std::int64_t>(getWidth()) * scale) >> 16), getHeight());
}

/*
 * Keeps one level and shows it by giving each segment one of two shared textures. Touches on the
 * bar, the button repeat and outside callers all end in applyLevel, which clamps the level,
 * updates the pictures and tells the listener. Only the slider is registered for input; it offers
 * a touch to its buttons first and uses for the bar what they leave. A button press starts a timer
 * effect that steps the level until the press ends.
 */
#include "framework/widgets/VolumeSlider.h"

#include "framework/ui/TextureCache.h"
#include "framework/ui/ZanUIComponentButton.h"
#include "framework/ui/ZanUIComponentFactory.h"
#include "framework/ui/ZanUIDisplay.h"
#include "framework/ui/ZanUIEffectCallback.h"
#include "framework/ui/ZanUIEffectManager.h"
#include "framework/ui/ZanUIInputManager.h"
#include "framework/ui/ZanUINodeSprite.h"
#include "framework/ui/ZanUITimerEffect.h"
#include "framework/widgets/ResourcePath.h"

#include <algorithm>
#include <cstdint>
#include <new>

namespace {

constexpr UINT kButtonLayer = 8;
constexpr DWORD kSliderMask = 7;

constexpr LONG pixels(LONG value)
{
    return value << 16;
}

} // namespace

VolumeSlider::VolumeSlider(ZanUIDisplay* display, ZanUIInputManager* input, ZanUIEffectManager* effects,
    ZanUIComponentFactory* factory)
    : UIFocusableComponent(display)
    , m_input(input)
    , m_effects(effects)
    , m_factory(factory)
{
    m_minus = makeButton(L"vol_low.png");
    // An early return leaves the later members null, which is why the other methods test the
    // buttons and segments before using them.
    if (m_minus == nullptr) return;
    m_plus = makeButton(L"vol_high.png");
    if (m_plus == nullptr || m_factory == nullptr) return;
    if (FAILED(m_factory->loadTexture(
            resourcePath(L"volume_bar_tapped.png"), 0, &m_filled, false, 0, 0, ZanUIDisplay::kSizeExact)))
        return;
    if (FAILED(m_factory->loadTexture(resourcePath(L"volume_bar.png"), 0, &m_empty, false, 0, 0, ZanUIDisplay::kSizeExact)))
        return;
    for (ZanUINodeSprite*& segment : m_segments) {
        segment = new ZanUINodeSprite(display, nullptr);
        segment->setTexture(m_empty, ZanUINodeSprite::kModulate);
        segment->setAlignment(kAlignCentre | kAlignMiddle);
        addChild(segment);
    }
    // Registered last, so a slider whose construction ended early gets no touches from the input
    // manager.
    if (m_input) m_input->addListener(this, kSliderMask);
    onOrientationChanged(display && display->isLandscape());
}

ZanUIComponentButton* VolumeSlider::makeButton(const wchar_t* label)
{
    auto* button = new (std::nothrow) ZanUIComponentButton(getDisplay(), m_input, m_effects, m_factory);
    if (button == nullptr) return nullptr;
    button->setAlignment(kAlignLeft | kAlignTop);
    button->createSprites();
    button->loadImages({ resourcePath(L"button_small.png"), resourcePath(L"button_small_down.png"), L"", L"", L"",
        resourcePath(label) });
    // Only the normal picture decides. A missing pressed or label picture still leaves a button
    // that is used.
    if (button->getImage(ZanUIComponentButton::kImageNormal) == nullptr) {
        button->release();
        return nullptr;
    }
    button->setListener(this);
    button->setMode(ZanUIComponentButton::kModePush);
    button->setClickPolicy(ZanUIComponentButton::kClickAtPress);
    button->setLayer(kButtonLayer);
    // It hears touches only through the slider.
    if (m_input) m_input->removeListener(button);
    addFocusableChild(button);
    return button;
}

ZanUINodeSprite* VolumeSlider::getSegment(int index) const
{
    return index >= 0 && index < kSegments ? m_segments[index] : nullptr;
}

void VolumeSlider::release()
{
    if (m_input) m_input->removeListener(this);
    stopRepeat();
    // The segments let go of the textures before these go back to the cache, so no sprite still
    // points at one that was returned.
    for (ZanUINodeSprite* segment : m_segments)
        if (segment) segment->setTexture(nullptr, ZanUINodeSprite::kModulate);
    // Each texture was loaded once, however many segments show it, and is given back once.
    // Clearing the pointer keeps a second call from returning it again.
    auto giveBack = [](ZanUITexture*& texture) {
        if (texture) TextureCache::getInstance()->release(texture);
        texture = nullptr;
    };
    giveBack(m_filled);
    giveBack(m_empty);
    UIFocusableComponent::release();
}

void VolumeSlider::setLayer(UINT layer)
{
    UIFocusableComponent::setLayer(layer);
    if (m_plus) m_plus->setLayer(layer);
    if (m_minus) m_minus->setLayer(layer);
    for (ZanUINodeSprite* segment : m_segments)
        if (segment) segment->setLayer(layer);
}

void VolumeSlider::onOrientationChanged(bool landscape)
{
    // One segment stands for the whole row, since the constructor makes them in a single loop
    // after both buttons.
    if (m_minus == nullptr || m_plus == nullptr || m_segments[0] == nullptr) return;
    if (!landscape) {
        setSize(pixels(260), m_minus->getHeight());
        setAlignment(kAlignTop | kAlignCentre);
        m_minus->setPosition(pixels(-226), 0, 0);
        m_plus->setPosition(pixels(134), 0, 0);
        // A fifteenth of the length, matching the 15 steps of levelFromPoint. At 260 pixels the
        // spacing is about 17.3, so segment 0 sits at -6.5 * 17.3, about -112.7, and segment 13 at
        // +112.7, even about the centre.
        LONG spacing = getWidth() / 15;
        for (int index = 0; index < kSegments; ++index) {
            m_segments[index]->setRotation(0);
            m_segments[index]->setPosition(
                static_cast<LONG>((static_cast<float>(index) - 6.5f) * static_cast<float>(spacing)), pixels(45), 0);
            m_segments[index]->setFlags(kFlagVisible, false);
        }
        return;
    }
    setSize(m_minus->getWidth(), pixels(175));
    setAlignment(kAlignLeft | kAlignMiddle);
    m_minus->setPosition(0, pixels(95), 0);
    m_plus->setPosition(0, pixels(-181), 0);
    LONG spacing = getHeight() / 15;
    // The sign is the reverse of the portrait row: segment 0 gets the largest y and lies lowest,
    // so the bar fills upwards. The quarter turn lays each segment across the upright bar.
    for (int index = 0; index < kSegments; ++index) {
        m_segments[index]->setRotation(pixels(90));
        m_segments[index]->setPosition(
            pixels(50), static_cast<LONG>((6.5f - static_cast<float>(index)) * static_cast<float>(spacing)), 0);
        m_segments[index]->setFlags(kFlagVisible, false);
    }
}

void VolumeSlider::setLevel(int level)
{
    applyLevel(level);
}

void VolumeSlider::increase()
{
    applyLevel(m_level + 1);
}

void VolumeSlider::decrease()
{
    applyLevel(m_level - 1);
}

void VolumeSlider::endPress(ZanUIComponentButton* button)
{
    // The point lies outside the button, and the handled result is dropped because no real touch
    // is behind this call.
    POINT nowhere { -1, -1 };
    bool handled = false;
    button->onTouch(kTouchDragEnded, &nowhere, 0, &handled);
}

void VolumeSlider::applyLevel(int level)
{
    m_level = std::clamp(level, 0, kMaxLevel);
    if (m_minus && m_plus) {
        m_minus->setAlpha(m_level == 0 ? kDimmedAlpha : 0x10000);
        m_plus->setAlpha(m_level == kMaxLevel ? kDimmedAlpha : 0x10000);
        // At an end onTouch no longer passes touches to this button, so the real release would not
        // reach it. Its press has to be ended here.
        if (m_level == 0) endPress(m_minus);
        if (m_level == kMaxLevel) endPress(m_plus);
    }
    // Level 5 fills segments 0 to 4, level 0 fills none and level 14 fills them all.
    for (int index = 0; index < kSegments; ++index)
        if (m_segments[index])
            m_segments[index]->setTexture(index < m_level ? m_filled : m_empty, ZanUINodeSprite::kModulate);
    // Told last, when the level, the buttons and the segments already agree.
    if (m_listener) m_listener->onVolumeChanged(this, m_level);
}

void VolumeSlider::stopRepeat()
{
    if (m_repeat) m_repeat->stop();
    m_repeat = nullptr;
}

void VolumeSlider::onRepeat(int event, ZanUIEffect* effect)
{
    // Every event counts: the started event steps at once, each period again.
    if (m_repeatStep > 0)
        increase();
    else
        decrease();
}

void VolumeSlider::onPressed(ZanUIComponentButton* button)
{
    if (m_effects == nullptr || (button != m_minus && button != m_plus)) return;
    // There is one repeat at a time, so a press on the second button replaces the repeat of the
    // first.
    stopRepeat();
    auto* callback = new (std::nothrow) ZanUIEffectCallback<VolumeSlider>(this, &VolumeSlider::onRepeat);
    if (callback == nullptr) return;
    ZanUITimerEffect* timer = nullptr;
    // After a failed start no effect has taken the callback, so it is deleted here.
    if (FAILED(m_effects->startTimerEffect(callback, &timer))) {
        delete callback;
        return;
    }
    // Set before the timer is added, because its started event already steps the level and reads
    // this direction.
    m_repeatStep = button == m_plus ? 1 : -1;
    timer->setPeriod(kRepeatPeriod, 0);
    m_effects->add(timer, nullptr);
    m_repeat = timer;
}

void VolumeSlider::onReleased(ZanUIComponentButton* button)
{
    stopRepeat();
}

void VolumeSlider::onTouch(UINT type, const POINT* point, DWORD time, bool* handled)
{
    if (!testFlags(kFlagVisible) || point == nullptr) return;
    // The level is tested again for the plus button, after the minus button may have changed it. A
    // button at its end is passed over.
    if (m_minus && m_level > 0) m_minus->onTouch(type, point, time, handled);
    if (m_plus && m_level < kMaxLevel) m_plus->onTouch(type, point, time, handled);
    if (*handled || !hitTest(*point)) return;
    levelFromPoint(*point);
}

// Turns the touched point into a 16.16 fraction of the bar and that into a level. In portrait, a
// touch 130 pixels into a bar 260 wide gives 32768, and 15 * 32768 >> 16 is level 7. In landscape
// the fraction is counted from the bottom, so the top edge gives 15, which ends as 14.
void VolumeSlider::levelFromPoint(const POINT& point)
{
    ScreenBox box = screenBox();
    if (box.width == 0 || box.height == 0) return;
    bool landscape = getDisplay() && getDisplay()->isLandscape();
    std::int64_t fraction;
    if (!landscape) {
        // In 64 bits, since a 16.16 distance times 65536 overflows 32 bits from half a pixel on.
        std::int64_t distance = static_cast<std::int64_t>(point.x) * 65536 - box.left;
        fraction = distance * 65536 / box.width;
    } else {
        std::int64_t distance = static_cast<std::int64_t>(point.y) * 65536 - box.top;
        fraction = 65536 - distance * 65536 / box.height;
    }
    // Rounded down, also below 0.
    std::int64_t level = (15 * fraction) >> 16;
    // Limited before the cast so that a far-off point cannot overflow the int. The values just
    // outside the range are left for applyLevel to clamp.
    applyLevel(static_cast<int>(std::clamp<std::int64_t>(level, -1, kMaxLevel + 1)));
}

/*
 * Runs a two-state button as a small press machine, in which m_up is 0 while held down and 1
 * otherwise, and m_tracking ties drags and the lift to a stylus press that began inside. Stylus
 * and Enter both go through press() and lift(), and toggle() changes the mark at the press or at
 * the release, as m_clickOnRelease says. A change of pressed or focused calls updateImages(),
 * which picks textures for the box and mark sprites. createParts() must come before setImages(),
 * for without the sprites no image is chosen and nothing is laid out.
 */
#include "framework/widgets/UIComponentStateButton.h"

#include "framework/ui/FixedPoint.h"
#include "framework/ui/TextureCache.h"
#include "framework/ui/ZanUIInputManager.h"
#include "framework/ui/ZanUINodeSprite.h"
#include "framework/ui/ZanUITexture.h"

#include <algorithm>

namespace {

constexpr UINT kBoxLayer = 4;
constexpr UINT kMarkLayer = 5;
constexpr UINT kLeftTop = ZanUINode::kAlignLeft | ZanUINode::kAlignTop;

} // namespace

UIComponentStateButton::UIComponentStateButton(ZanUIDisplay* display, ZanUIInputManager* input, UINT radio)
    : UIFocusableComponent(display)
    , m_radio(radio)
    , m_input(input)
{
    if (m_input) m_input->addListener(this, ZanUIInputManager::kMaskKeys | ZanUIInputManager::kMaskTouch);
}

// Works once: a second call returns at once and its label is not taken.
void UIComponentStateButton::createParts(ZanUIComponent* label)
{
    if (m_boxSprite) return;
    m_boxSprite = new ZanUINodeSprite(getDisplay(), nullptr);
    m_markSprite = new ZanUINodeSprite(getDisplay(), nullptr);
    for (ZanUINodeSprite* sprite : { m_boxSprite, m_markSprite }) {
        sprite->setDrawUntextured(false);
        addChild(sprite);
    }
    m_boxSprite->setLayer(kBoxLayer);
    m_markSprite->setLayer(kMarkLayer);
    m_markSprite->clearFlags(kFlagVisible, false);
    m_label = label;
    if (m_label) addChild(m_label);
}

void UIComponentStateButton::setImages(ZanUITexture* const (&images)[kImageCount])
{
    for (int slot = 0; slot < kImageCount; ++slot) {
        // A null entry keeps the image already in that slot, so one slot can be replaced alone.
        if (images[slot] == nullptr) continue;
        if (m_images[slot]) TextureCache::getInstance()->release(m_images[slot]);
        m_images[slot] = images[slot];
    }
    updateImages();
    layout();
}

// Example: a box texture and sprite of 24 x 24 and a label of 100 x 30 give 24 + 15 + 100 = 139 by
// 30; the box sits at y 3 and the label at x 39.
void UIComponentStateButton::layout()
{
    if (m_boxSprite == nullptr) return;
    UINT boxWidth = 0;
    UINT boxHeight = 0;
    m_boxSprite->getTextureSize(&boxWidth, &boxHeight);
    LONG labelWidth = m_label ? fixedToInt(m_label->getWidth()) : 0;
    LONG labelHeight = m_label ? fixedToInt(m_label->getHeight()) : 0;
    LONG width = static_cast<LONG>(boxWidth) + (labelWidth > 0 ? kGap + labelWidth : 0);
    LONG height = std::max(static_cast<LONG>(boxHeight), labelHeight);
    // The base setSize, because the override here would resize the label from the width just
    // worked out from it.
    ZanUIComponent::setSize(fixedFromInt(width), fixedFromInt(height));
    for (ZanUINodeSprite* sprite : { m_boxSprite, m_markSprite }) {
        sprite->setAlignment(kLeftTop);
        sprite->setPosition(0, fixedFromInt((height - fixedToInt(sprite->getHeight())) / 2), 0);
    }
    if (m_label) {
        m_label->setAlignment(kLeftTop);
        m_label->setPosition(fixedFromInt(width - labelWidth), fixedFromInt((height - labelHeight) / 2), 0);
    }
}

void UIComponentStateButton::setMarkState(UINT state)
{
    // Any value but kChecked counts as unchecked.
    m_markState = state == kChecked ? kChecked : kUnchecked;
    if (m_markSprite == nullptr) return;
    if (m_markState == kChecked) {
        m_markSprite->setFlags(kFlagVisible, false);
    } else {
        m_markSprite->clearFlags(kFlagVisible, false);
    }
}

void UIComponentStateButton::toggle()
{
    UINT before = m_markState;
    // A radio button is unchecked only by its group, never by a tap.
    setMarkState(m_radio || m_markState == kUnchecked ? kChecked : kUnchecked);
    // Only a real change is told, so a tap on a radio button already checked stays silent.
    if (m_markState != before && m_listener) m_listener->onStateChanged(this, m_markState);
}

ZanUITexture* UIComponentStateButton::firstImage(std::initializer_list<int> slots) const
{
    for (int slot : slots) {
        if (m_images[slot]) return m_images[slot];
    }
    return nullptr;
}

// Each list runs from the best match to the plainest. Example: pressed and focused with only the
// normal and focused slots filled shows the focused image; with nothing loaded the sprite gets
// null.
void UIComponentStateButton::updateImages()
{
    if (m_boxSprite == nullptr) return;
    bool pressed = m_up == 0;
    ZanUITexture* box = pressed
        ? (m_focused ? firstImage({ kImageFocusedPressed, kImageFocused, kImagePressed, kImageNormal })
                     : firstImage({ kImagePressed, kImageNormal }))
        : (m_focused ? firstImage({ kImageFocused, kImageNormal }) : firstImage({ kImageNormal }));
    ZanUITexture* mark = pressed ? firstImage({ kImageMarkPressed, kImageMark }) : firstImage({ kImageMark });
    m_boxSprite->setTexture(box, ZanUINodeSprite::kModulate);
    m_markSprite->setTexture(mark, ZanUINodeSprite::kModulate);
}

// The image changes and onPressed goes out before any toggle, so a listener hears onPressed ahead
// of onStateChanged.
void UIComponentStateButton::press()
{
    m_up = 0;
    updateImages();
    if (m_listener) m_listener->onPressed(this);
    if (!m_clickOnRelease) toggle();
}

void UIComponentStateButton::lift()
{
    m_up = 1;
    updateImages();
    if (m_listener) m_listener->onReleased(this);
}

void UIComponentStateButton::onTouch(UINT type, const POINT* point, DWORD time, bool* handled)
{
    if (m_boxSprite == nullptr || point == nullptr || !testFlags(kFlagVisible)) return;
    bool inside = hitTest(*point);
    switch (type) {
    case kTouchPressed:
        if (!inside || !isEnabled()) return;
        *handled = true;
        m_tracking = true;
        // The stylus takes the focused look away; activate() brings it back.
        m_focused = false;
        press();
        return;
    case kTouchDrag:
        if (!m_tracking) return;
        *handled = true;
        if (!inside && m_up == 0) {
            m_up = 1;
            updateImages();
            if (m_listener) m_listener->onLeft(this);
        } else if (inside && m_up == 1) {
            m_up = 0;
            updateImages();
            if (m_listener) m_listener->onReentered(this);
        }
        return;
    case kTouchDragEnded:
    case kTouchTap:
        if (!m_tracking) return;
        m_tracking = false;
        *handled = true;
        // After a slide out m_up is already 1 and onLeft was sent, so no onReleased follows; and a
        // lift outside does not toggle.
        if (m_up == 0) lift();
        if (m_clickOnRelease && inside) toggle();
        return;
    default:
        return;
    }
}

void UIComponentStateButton::onKey(UINT key, UINT state, bool* handled)
{
    // Anything but Enter on an active button goes to the base class.
    if (key != kKeyEnter || !isActive()) {
        UIFocusableComponent::onKey(key, state, handled);
        return;
    }
    *handled = true;
    if (state == kKeyPressed) {
        press();
    } else if (state == kKeyReleased && m_up == 0) {
        lift();
        if (m_clickOnRelease) toggle();
    }
}

// The sprites drop their textures before the cache references go back. The cleared pointers then
// make touch, layout and image calls return early.
void UIComponentStateButton::release()
{
    if (m_input) m_input->removeListener(this);
    m_input = nullptr;
    if (m_boxSprite) m_boxSprite->setTexture(nullptr, ZanUINodeSprite::kModulate);
    if (m_markSprite) m_markSprite->setTexture(nullptr, ZanUINodeSprite::kModulate);
    for (ZanUITexture*& image : m_images) {
        if (image) TextureCache::getInstance()->release(image);
        image = nullptr;
    }
    m_boxSprite = nullptr;
    m_markSprite = nullptr;
    m_label = nullptr;
    UIFocusableComponent::release();
}

void UIComponentStateButton::setLayer(UINT layer)
{
    UIFocusableComponent::setLayer(layer);
    if (m_boxSprite) m_boxSprite->setLayer(layer);
    if (m_markSprite) m_markSprite->setLayer(layer + 1);
    if (m_label) m_label->setLayer(layer);
}

void UIComponentStateButton::setSize(LONG width, LONG height)
{
    UIFocusableComponent::setSize(width, height);
    if (m_label == nullptr || m_boxSprite == nullptr) return;
    // A box too narrow for any caption (the factory's "size from the images") leaves the caption's own size.
    LONG labelWidth = width - m_boxSprite->getWidth() - fixedFromInt(kGap);
    // Example: a width of 200 with a box of 24 leaves 200 - 24 - 15 = 161 pixels for the label;
    // its height stays.
    if (labelWidth > 0) m_label->setSize(labelWidth, m_label->getHeight());
}

// The parts take the same flags; the next layout() sets them back to left-top.
void UIComponentStateButton::setAlignment(UINT flags)
{
    UIFocusableComponent::setAlignment(flags);
    if (m_boxSprite) m_boxSprite->setAlignment(flags);
    if (m_markSprite) m_markSprite->setAlignment(flags);
    if (m_label) m_label->setAlignment(flags);
}

void UIComponentStateButton::setAlpha(LONG alpha)
{
    if (m_boxSprite) m_boxSprite->setAlpha(alpha);
    if (m_markSprite) m_markSprite->setAlpha(alpha);
    if (m_label) m_label->setAlpha(alpha);
}

void UIComponentStateButton::activate()
{
    UIFocusableComponent::activate();
    m_focused = true;
    updateImages();
}

void UIComponentStateButton::deactivate()
{
    UIFocusableComponent::deactivate();
    m_focused = false;
    updateImages();
}

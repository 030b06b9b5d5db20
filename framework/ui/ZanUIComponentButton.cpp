/*
 * Turns touches and the enter key into presses, and presses into a state of 0 or 1 whose images
 * are put on the sprites. Input reaches pressBegin and pressEnd, which call setState and tell the
 * listener; setState leads to updateImages, which picks the images and either swaps them or starts
 * a cross-fade that effect events then drive. m_touchDown marks a press in progress and is shared
 * by touch and key. The sprites exist only after createSprites, so much of the code checks
 * m_stateSprite first. release must undo the input registration and hand back the textures before
 * the subtree goes.
 */
#include "framework/ui/ZanUIComponentButton.h"

#include "framework/ui/FixedPoint.h"
#include "framework/ui/TextureCache.h"
#include "framework/ui/ZanUIComponentFactory.h"
#include "framework/ui/ZanUIDisplay.h"
#include "framework/ui/ZanUIEffectCallback.h"
#include "framework/ui/ZanUIEffectManager.h"
#include "framework/ui/ZanUIInputManager.h"
#include "framework/ui/ZanUIInterpolationEffect.h"
#include "framework/ui/ZanUINodeSprite.h"

namespace {

constexpr UINT kLabelLayer = 5;

LONG s_defaultPressedOffsetX = 0;
LONG s_defaultPressedOffsetY = 0;

// Each portrait slot preceded by its landscape slot.
std::vector<int> withLandscape(const std::vector<int>& portrait)
{
    // The order is the order of preference: { 2, 0 } becomes { 9, 2, 7, 0 }, so a portrait focused
    // image still wins over a landscape normal one.
    std::vector<int> slots;
    for (int slot : portrait) {
        slots.push_back(slot + ZanUIComponentButton::kLandscape);
        slots.push_back(slot);
    }
    return slots;
}

} // namespace

ZanUIComponentButton::ZanUIComponentButton(
    ZanUIDisplay* display, ZanUIInputManager* input, ZanUIEffectManager* effects, ZanUIComponentFactory* factory)
    : UIFocusableComponent(display)
    , m_input(input)
    , m_effects(effects)
    , m_factory(factory)
    , m_pressedOffsetX(s_defaultPressedOffsetX)
    , m_pressedOffsetY(s_defaultPressedOffsetY)
{
    // Registered from construction on; release takes the button off again.
    if (m_input) m_input->addListener(this, ZanUIInputManager::kMaskKeys | ZanUIInputManager::kMaskTouch);
}

ZanUIComponentButton::~ZanUIComponentButton() = default;

void ZanUIComponentButton::setDefaultPressedOffset(LONG dx, LONG dy)
{
    s_defaultPressedOffsetX = dx;
    s_defaultPressedOffsetY = dy;
}

void ZanUIComponentButton::createSprites()
{
    // A second call changes nothing, so the four sprites are made once.
    if (m_stateSprite) return;
    m_labelSpriteB = new ZanUINodeSprite(getDisplay(), nullptr);
    m_labelSprite = new ZanUINodeSprite(getDisplay(), nullptr);
    m_stateSpriteB = new ZanUINodeSprite(getDisplay(), nullptr);
    m_stateSprite = new ZanUINodeSprite(getDisplay(), nullptr);
    for (ZanUINodeSprite* sprite : { m_labelSpriteB, m_labelSprite, m_stateSpriteB, m_stateSprite }) {
        // A slot without an image shows nothing rather than a plain quad.
        sprite->setDrawUntextured(false);
        sprite->setAlignment(getAlignment());
        addChild(sprite);
    }
    m_labelSprite->setLayer(kLabelLayer);
    m_labelSpriteB->setLayer(kLabelLayer);
    // The B sprites stay hidden except during a fade; beginCrossFade shows them and endCrossFade
    // hides them again.
    for (ZanUINodeSprite* sprite : { m_labelSpriteB, m_stateSpriteB }) {
        sprite->setAlpha(0);
        sprite->clearFlags(kFlagVisible, false);
    }
}

void ZanUIComponentButton::loadImages(const std::vector<std::wstring>& names)
{
    ZanUITexture* textures[kImageCount] = {};
    // A list shorter than 14 names leaves the remaining slots null, and showImages skips those.
    for (int slot = 0; slot < kImageCount && slot < static_cast<int>(names.size()); ++slot) {
        if (names[slot].empty() || m_factory == nullptr) continue;
        if (FAILED(m_factory->loadTexture(names[slot], 0, &textures[slot], false, 0, 0, ZanUIDisplay::kSizeExact)))
            textures[slot] = nullptr;
    }
    showImages(textures);
}

// Null entries leave whatever their slots held. If either dimension of the button is zero, both
// come from the first texture in slot order, turned into 16.16: 120 x 40 pixels become 120 x 65536
// and 40 x 65536. The size is set before updateImages so that the label is centred in the final
// box.
void ZanUIComponentButton::showImages(ZanUITexture* const (&textures)[kImageCount])
{
    LONG width = getWidth();
    LONG height = getHeight();
    bool sized = width != 0 && height != 0;
    for (int slot = 0; slot < kImageCount; ++slot) {
        ZanUITexture* texture = textures[slot];
        if (texture == nullptr) continue;
        setImage(slot, texture);
        if (sized) continue;
        width = fixedFromInt(static_cast<LONG>(texture->getWidth()));
        height = fixedFromInt(static_cast<LONG>(texture->getHeight()));
        sized = true;
    }
    setSize(width, height);
    updateImages(false);
}

void ZanUIComponentButton::setImage(int slot, ZanUITexture* texture)
{
    // The slot's old reference goes back to the cache first; the new texture's reference now
    // belongs to the slot.
    releaseImage(slot);
    m_images[slot] = texture;
}

void ZanUIComponentButton::releaseImage(int slot)
{
    if (m_images[slot] == nullptr) return;
    TextureCache::getInstance()->release(m_images[slot]);
    // Cleared so that a later release of the same slot does not give the reference back twice.
    m_images[slot] = nullptr;
}

ZanUITexture* ZanUIComponentButton::getImage(int slot) const
{
    return slot >= 0 && slot < kImageCount ? m_images[slot] : nullptr;
}

void ZanUIComponentButton::setState(UINT state)
{
    if (state == m_state) return;
    // Stored before the update, because the slot lists and the label's offset are worked out from
    // m_state.
    m_state = state;
    updateImages(true);
}

bool ZanUIComponentButton::landscape() const
{
    return getDisplay() && getDisplay()->isLandscape();
}

// Lists the slots to try, best first. In state 1 with the focused look this is { 3, 1 }, or { 10,
// 3, 8, 1 } in landscape. The on state does not fall back to the normal image: with none of these
// filled, the sprite keeps the image it shows.
std::vector<int> ZanUIComponentButton::stateSlots() const
{
    std::vector<int> portrait;
    if (!isEnabled()) {
        portrait = { kImageDisabled, kImageNormal };
    } else {
        int plain = m_state == 1 ? kImageOn : kImageNormal;
        int focused = m_state == 1 ? kImageFocusedOn : kImageFocused;
        portrait = m_focusedLook ? std::vector<int> { focused, plain } : std::vector<int> { plain };
    }
    return landscape() ? withLandscape(portrait) : portrait;
}

// Unlike the state images, the label of the on state does fall back to the plain label.
std::vector<int> ZanUIComponentButton::labelSlots() const
{
    std::vector<int> portrait
        = m_state == 1 ? std::vector<int> { kImageLabelOn, kImageLabel } : std::vector<int> { kImageLabel };
    return landscape() ? withLandscape(portrait) : portrait;
}

ZanUITexture* ZanUIComponentButton::firstImage(const std::vector<int>& slots) const
{
    for (int slot : slots)
        if (m_images[slot]) return m_images[slot];
    // Null tells the callers to keep the image that is already on the sprite.
    return nullptr;
}

void ZanUIComponentButton::updateImages(bool crossFade)
{
    // Cross-fades never overlap: one that runs is brought to its end before the next change shows.
    completeCrossFade();
    if (m_stateSprite == nullptr) return;
    ZanUITexture* stateImage = firstImage(stateSlots());
    ZanUITexture* labelImage = firstImage(labelSlots());
    // A duration of 0 takes the direct path, so no effect is made for it.
    if (crossFade && m_crossFadeDuration != 0) {
        startCrossFade(stateImage, labelImage);
    } else {
        if (stateImage) m_stateSprite->setTexture(stateImage, ZanUINodeSprite::kModulate);
        if (labelImage) m_labelSprite->setTexture(labelImage, ZanUINodeSprite::kModulate);
    }
    // After the images: a label sprite takes its size from its first image.
    layoutLabel();
}

void ZanUIComponentButton::startCrossFade(ZanUITexture* stateImage, ZanUITexture* labelImage)
{
    // A missing image keeps the one shown, so the fade ends on it.
    m_stateSpriteB->setTexture(stateImage ? stateImage : m_stateSprite->getTexture(0), ZanUINodeSprite::kModulate);
    m_labelSpriteB->setTexture(labelImage ? labelImage : m_labelSprite->getTexture(0), ZanUINodeSprite::kModulate);
    // Deleted here only when no effect could be made to use it.
    auto* callback = new ZanUIEffectCallback<ZanUIComponentButton>(this, &ZanUIComponentButton::onEffectEvent);
    ZanUIInterpolationEffect* effect = nullptr;
    if (m_effects == nullptr || FAILED(m_effects->createInterpolationEffect(callback, &effect))) {
        // Without an effect the change shows at once rather than leaving the button fading for good.
        delete callback;
        // Copies the images just put on the B sprites to the main pair, which shows the change
        // without a fade.
        endCrossFade();
        return;
    }
    effect->setupSingle(0, kFixedOne, m_crossFadeDuration, 0, ZanUIInterpolationEffect::kModeLinear,
        ZanUIInterpolationEffect::kCurveLinear);
    // Stored before the effect is added, because onEffectEvent drops events from any effect other
    // than m_crossFade.
    m_crossFade = effect;
    m_effects->add(effect, nullptr);
}

void ZanUIComponentButton::completeCrossFade()
{
    if (m_crossFade == nullptr) return;
    m_crossFade->stop();
    m_crossFade = nullptr;
    // Puts the incoming images on the main sprites. Running it again does no harm, since the B
    // sprites keep their textures.
    endCrossFade();
}

void ZanUIComponentButton::onEffectEvent(int event, ZanUIEffect* effect)
{
    // Events from an effect that was stopped or replaced must not touch the fade that runs now.
    if (effect != m_crossFade) return;
    switch (event) {
    case IZanUIEffectCallback::kStarted:
        beginCrossFade();
        break;
    case IZanUIEffectCallback::kValueChanged:
        showCrossFade(effect->getValue(0));
        break;
    case IZanUIEffectCallback::kFinished:
        m_crossFade = nullptr;
        endCrossFade();
        break;
    }
}

void ZanUIComponentButton::beginCrossFade()
{
    // Each B sprite takes its partner's place, size, layer and turn at the start of every fade, so
    // the setters for layer, size and alignment need not keep the hidden pair in step. Alpha is 0
    // before the sprite becomes visible, so the new image does not flash at full strength.
    for (auto [sprite, partner] :
        { std::pair { m_stateSpriteB, m_stateSprite }, std::pair { m_labelSpriteB, m_labelSprite } }) {
        LONG x = 0;
        LONG y = 0;
        LONG z = 0;
        partner->getPosition(&x, &y, &z);
        sprite->setAlpha(0);
        sprite->setAlignment(partner->getAlignment());
        sprite->setLayer(partner->getLayer());
        sprite->setSize(partner->getWidth(), partner->getHeight());
        sprite->setPosition(x, y, z);
        sprite->setScale(partner->getScale());
        sprite->setRotation(partner->getRotation());
        sprite->setFlags(kFlagVisible, false);
    }
}

// The old state image keeps its alpha beneath while the new one fades in over it; the labels fade
// in opposite directions. At value 0x4000 with an alpha of 0x8000 on an enabled button, the new
// state image and label get 0x2000 and the old label 0x6000.
void ZanUIComponentButton::showCrossFade(LONG value)
{
    // Faded within the alpha the button shows, so a faded or disabled button does not flash up.
    m_stateSpriteB->setAlpha(fixedMultiply(value, stateAlpha()));
    m_labelSprite->setAlpha(fixedMultiply(kFixedOne - value, m_alpha));
    m_labelSpriteB->setAlpha(fixedMultiply(value, m_alpha));
}

// Needs the B sprites to hold the incoming images, as startCrossFade leaves them. The main pair
// takes them at full button alpha, and then the B pair is hidden.
void ZanUIComponentButton::endCrossFade()
{
    m_stateSprite->setAlpha(stateAlpha());
    m_stateSprite->setTexture(m_stateSpriteB->getTexture(0), ZanUINodeSprite::kModulate);
    m_labelSprite->setAlpha(m_alpha);
    m_labelSprite->setTexture(m_labelSpriteB->getTexture(0), ZanUINodeSprite::kModulate);
    for (ZanUINodeSprite* sprite : { m_stateSpriteB, m_labelSpriteB }) {
        sprite->setAlpha(0);
        sprite->clearFlags(kFlagVisible, false);
    }
}

// Only the state image is dimmed: at alpha 65536 a disabled button draws it at 29491, while the
// label keeps 65536.
LONG ZanUIComponentButton::stateAlpha() const
{
    return isEnabled() ? m_alpha : fixedMultiply(m_alpha, kDisabledAlpha);
}

void ZanUIComponentButton::onTouch(UINT type, const POINT* point, DWORD time, bool* handled)
{
    if (m_stateSprite == nullptr || !testFlags(kFlagVisible)) return;
    bool in = hitTest(*point);
    if (type == kTouchPressed) {
        if (!in || !isEnabled()) return;
        *handled = true;
        // A touch drops the focused look but not the focus. The images are refreshed here because
        // pressBegin may leave the state unchanged, as a toggle that clicks at the release does,
        // and then nothing else would swap the focused image.
        m_focusedLook = false;
        updateImages(false);
        pressBegin();
        return;
    }
    if (type == kTouchDrag) {
        // Sliding off a push button lets it up without ending the press: m_touchDown stays set, so
        // sliding back in presses it again. Latch and toggle buttons ignore drags.
        if (!m_touchDown || m_mode != kModePush) return;
        *handled = true;
        if (in && m_state == 0) {
            if (m_listener) m_listener->onReentered(this);
            setState(1);
        } else if (!in && m_state == 1) {
            if (m_listener) m_listener->onLeft(this);
            setState(0);
        }
        return;
    }
    if (in) {
        // The enabled flag is not asked here, so a button disabled while held still gets its
        // release.
        if (m_touchDown) {
            *handled = true;
            pressEnd();
        } else if (type == kTouchDoubleTap && isEnabled()) {
            *handled = true;
            // A double tap that finds no press in progress counts as a whole press and release.
            pressBegin();
            pressEnd();
        }
        return;
    }
    if (!m_touchDown) return;
    // Let go outside the button: the listener hears of the release but gets no click, and a push
    // button still in state 1 goes back to 0. Latch and toggle buttons keep their state.
    m_touchDown = false;
    if (m_listener) m_listener->onReleased(this);
    if (m_mode == kModePush && m_state == 1) setState(0);
}

// Takes only the enter key and does not call the base class, so arrow keys stay unhandled and the
// parent can move the focus with them.
void ZanUIComponentButton::onKey(UINT key, UINT state, bool* handled)
{
    if (!isActive() || m_stateSprite == nullptr || !testFlags(kFlagVisible) || key != kKeyEnter) return;
    if (state == kKeyPressed && isEnabled()) {
        *handled = true;
        pressBegin();
    } else if (state == kKeyReleased && m_touchDown) {
        *handled = true;
        pressEnd();
    }
}

void ZanUIComponentButton::pressBegin()
{
    // A press repeated while the button is held does not send onPressed again.
    if (!m_touchDown) {
        m_touchDown = true;
        if (m_listener) m_listener->onPressed(this);
    }
    if (m_mode == kModePush) {
        // The state changes before the click is sent, so the listener finds the button in state 1.
        setState(1);
        if (m_clickPolicy == kClickAtPress && m_listener) m_listener->onClick(this);
    } else if (m_clickPolicy == kClickAtPress) {
        // A latch that is already on stays on and reports no change; only a call to setState from
        // outside turns it off.
        if (m_mode == kModeLatch && m_state == 1) return;
        // A toggle goes from 0 to 1 and from 1 to 0; this relies on the state being one of the
        // two.
        setState(m_mode == kModeLatch ? 1 : 1 - m_state);
        if (m_listener) m_listener->onStateChanged(this, m_state);
    }
}

// The listener hears onReleased first, then the click or the change of state, by which time
// getState gives the new value. A push button clicks here under both release policies, also after
// a long press was sent.
void ZanUIComponentButton::pressEnd()
{
    if (m_touchDown) {
        m_touchDown = false;
        if (m_listener) m_listener->onReleased(this);
    }
    if (m_mode == kModePush) {
        setState(0);
        if (m_clickPolicy != kClickAtPress && m_listener) m_listener->onClick(this);
    } else if (m_clickPolicy == kClickAtRelease) {
        if (m_mode == kModeLatch && m_state == 1) return;
        setState(m_mode == kModeLatch ? 1 : 1 - m_state);
        if (m_listener) m_listener->onStateChanged(this, m_state);
    }
}

// Adds up the time between frames while the button is held. With 16 ms frames the count goes from
// 496 to 512, passes 500 and sends one long press; m_longPressSent holds back further ones until a
// frame finds the button let go. A gap of 1000 ms still counts, one of 1001 starts again from 0.
// The unsigned difference stays right when the tick counter wraps.
void ZanUIComponentButton::update(LayerLists& lists)
{
    if (!testFlags(kFlagVisible)) {
        // m_lastFrameTime is not moved on while hidden, so a button hidden for longer than the
        // frame gap starts its count afresh when it shows again.
        UIFocusableComponent::update(lists);
        return;
    }
    DWORD now = GetTickCount();
    DWORD lastFrame = m_lastFrameTime;
    bool longPress = false;
    if (m_touchDown && m_clickPolicy == kClickAtReleaseWithLongPress && now - lastFrame < kFrameGap) {
        m_heldTime += now - lastFrame;
        longPress = m_heldTime >= kLongPressTime && !m_longPressSent;
        m_longPressSent = m_longPressSent || longPress;
    } else {
        m_heldTime = 0;
        m_longPressSent = false;
    }
    m_lastFrameTime = now;
    UIFocusableComponent::update(lists);
    // Last, since the listener may release the button.
    if (longPress && m_listener) m_listener->onLongPress(this, lastFrame);
}

void ZanUIComponentButton::release()
{
    if (m_input) m_input->removeListener(this);
    // The effect's next event would find the button gone.
    if (m_crossFade) m_crossFade->stop();
    // Cleared so that an event still coming from the stopped effect is ignored.
    m_crossFade = nullptr;
    // The cache's textures are the cache's to release, not the sprites'.
    for (ZanUINodeSprite* sprite : { m_stateSprite, m_labelSprite, m_stateSpriteB, m_labelSpriteB })
        if (sprite) sprite->setTexture(nullptr, ZanUINodeSprite::kModulate);
    // Only after the sprites have let go, so that none points at a texture the cache no longer
    // holds for this button.
    for (int slot = 0; slot < kImageCount; ++slot)
        releaseImage(slot);
    UIFocusableComponent::release();
}

void ZanUIComponentButton::fitToImage()
{
    // A size of zero makes setSize take the state image's own size.
    if (m_stateSprite) setSize(0, 0);
}

void ZanUIComponentButton::setFlipH(bool flip)
{
    if (m_stateSprite == nullptr) return;
    // Both state sprites are flipped, or the picture would turn over during a fade. The label is
    // not mirrored.
    m_stateSprite->setFlipH(flip);
    m_stateSpriteB->setFlipH(flip);
}

void ZanUIComponentButton::setFlipV(bool flip)
{
    if (m_stateSprite == nullptr) return;
    m_stateSprite->setFlipV(flip);
    m_stateSpriteB->setFlipV(flip);
}

void ZanUIComponentButton::setLabelImage(int slot, const std::wstring& name)
{
    if ((slot != kImageLabel && slot != kImageLabelOn) || m_labelSprite == nullptr) return;
    // Ending a fade copies the B label's texture to the label sprite, so this must come before the
    // old texture is looked for and taken off.
    completeCrossFade();
    if (ZanUITexture* old = m_images[slot]) {
        // The B sprite is checked as well, because it keeps the texture of the last fade while
        // hidden.
        for (ZanUINodeSprite* sprite : { m_labelSprite, m_labelSpriteB })
            if (sprite->getTexture(0) == old) sprite->setTexture(nullptr, ZanUINodeSprite::kModulate);
        releaseImage(slot);
    }
    // Clears the old image's size so that the new label takes its own.
    m_labelSprite->setSize(0, 0);
    m_labelSpriteB->setSize(0, 0);
    // A failed load leaves the slot empty; the on label then falls back to the plain one.
    ZanUITexture* texture = nullptr;
    if (m_factory && SUCCEEDED(m_factory->loadTexture(name, 0, &texture, false, 0, 0, ZanUIDisplay::kSizeExact)))
        m_images[slot] = texture;
    updateImages(false);
    // Called with the orientation unchanged, so that overrides which arrange things per
    // orientation run for the new label too.
    onOrientationChanged(landscape());
}

void ZanUIComponentButton::setPressedOffset(LONG dx, LONG dy)
{
    m_pressedOffsetX = dx;
    m_pressedOffsetY = dy;
    layoutLabel();
}

void ZanUIComponentButton::getPressedOffset(LONG* dx, LONG* dy) const
{
    if (dx) *dx = m_pressedOffsetX;
    if (dy) *dy = m_pressedOffsetY;
}

void ZanUIComponentButton::setLabelPositions(LONG portraitX, LONG portraitY, LONG landscapeX, LONG landscapeY)
{
    m_portraitLabelX = portraitX;
    m_portraitLabelY = portraitY;
    m_landscapeLabelX = landscapeX;
    m_landscapeLabelY = landscapeY;
    layoutLabel();
}

void ZanUIComponentButton::layoutLabel()
{
    bool turned = landscape();
    LONG x = turned ? m_landscapeLabelX : m_portraitLabelX;
    LONG y = turned ? m_landscapeLabelY : m_portraitLabelY;
    // The pressed offset applies in state 1 only, so a latched or toggled button keeps its label
    // shifted while it is on.
    if (m_state == 1) {
        x += m_pressedOffsetX;
        y += m_pressedOffsetY;
    }
    placeLabel(x, y);
}

void ZanUIComponentButton::placeLabel(LONG x, LONG y)
{
    if (m_labelSprite == nullptr) return;
    LONG width = getWidth();
    LONG height = getHeight();
    // The label's place is measured from the box's top-left corner, wherever the button's alignment puts it.
    auto left = static_cast<LONG>(boxStart(getAlignment(), width, kAlignCentre, kAlignRight));
    auto top = static_cast<LONG>(boxStart(getAlignment(), height, kAlignMiddle, kAlignBottom));
    // The position worked out below is the label's top-left corner, so the label must be aligned
    // that way whatever the button's own alignment. In pixels, with the box starting at 0, a width
    // of 200, a label 100 wide and x = 10, the left edge is 10 + (200 - 100) / 2 = 60. A label
    // larger than the box hangs over equally on both sides.
    m_labelSprite->setAlignment(kAlignLeft | kAlignTop);
    m_labelSprite->setPosition(
        left + x + (width - m_labelSprite->getWidth()) / 2, top + y + (height - m_labelSprite->getHeight()) / 2, 0);
}

void ZanUIComponentButton::setLayer(UINT layer)
{
    UIFocusableComponent::setLayer(layer);
    if (m_stateSprite == nullptr) return;
    m_stateSprite->setLayer(layer);
    m_labelSprite->setLayer(layer);
}

void ZanUIComponentButton::setSize(LONG width, LONG height)
{
    if (m_stateSprite == nullptr) {
        UIFocusableComponent::setSize(width, height);
        return;
    }
    // One zero is enough for both dimensions to be replaced, so the image keeps its proportions.
    if (width == 0 || height == 0) {
        UINT pixelWidth = 0;
        UINT pixelHeight = 0;
        m_stateSprite->getTextureSize(&pixelWidth, &pixelHeight);
        width = fixedFromInt(static_cast<LONG>(pixelWidth));
        height = fixedFromInt(static_cast<LONG>(pixelHeight));
    }
    m_stateSprite->setSize(width, height);
    UIFocusableComponent::setSize(width, height);
}

void ZanUIComponentButton::setAlignment(UINT flags)
{
    UIFocusableComponent::setAlignment(flags);
    if (m_stateSprite == nullptr) return;
    m_stateSprite->setAlignment(flags);
    m_labelSprite->setAlignment(flags);
    // Puts the label back to its top-left alignment and measures its place from where the new
    // alignment puts the box.
    layoutLabel();
}

void ZanUIComponentButton::onOrientationChanged(bool landscape)
{
    // The slots are picked by the display's orientation, not by the argument, so the display must
    // have turned before this is called.
    updateImages(false);
    UIFocusableComponent::onOrientationChanged(landscape);
    layoutLabel();
}

void ZanUIComponentButton::setAlpha(LONG alpha)
{
    UIFocusableComponent::setAlpha(alpha);
    if (m_stateSprite == nullptr) return;
    // The B sprites are left alone: during a fade the next value event works out their alpha from
    // the new m_alpha.
    m_stateSprite->setAlpha(stateAlpha());
    m_labelSprite->setAlpha(alpha);
}

void ZanUIComponentButton::activate()
{
    UIFocusableComponent::activate();
    // Set before the update, which reads it to prefer the focused images.
    m_focusedLook = true;
    updateImages(false);
}

void ZanUIComponentButton::deactivate()
{
    UIFocusableComponent::deactivate();
    m_focusedLook = false;
    updateImages(false);
}

void ZanUIComponentButton::enable()
{
    UIFocusableComponent::enable();
    updateImages(false);
    // The alpha value is the same, but stateAlpha depends on the enabled flag, so setting it again
    // takes the state image from 0.45 back to the full alpha. The base class must have set the
    // flag first.
    setAlpha(m_alpha);
}

void ZanUIComponentButton::disable()
{
    UIFocusableComponent::disable();
    updateImages(false);
    // Dims the state image, now that the flag is off; the update before it has already ended any
    // fade.
    setAlpha(m_alpha);
}

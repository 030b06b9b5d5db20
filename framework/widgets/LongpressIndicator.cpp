/*
 * Runs a short picture sequence from a timer effect. start() arms the timer, whose events come
 * back through onTimer to nextFrame, and that puts the next texture on the single child sprite.
 * m_frameIndex is both the next frame to show and the sign by which update() knows that the run is
 * over. The textures are held from the constructor until release() gives them back to the cache.
 */
#include "framework/widgets/LongpressIndicator.h"

#include "framework/ui/FixedPoint.h"
#include "framework/ui/IZanUIEffectCallback.h"
#include "framework/ui/TextureCache.h"
#include "framework/ui/ZanUIComponentFactory.h"
#include "framework/ui/ZanUIDisplay.h"
#include "framework/ui/ZanUIEffectCallback.h"
#include "framework/ui/ZanUIEffectManager.h"
#include "framework/ui/ZanUINodeSprite.h"
#include "framework/ui/ZanUITimerEffect.h"
#include "framework/widgets/ResourcePath.h"

#include <new>
#include <string>

LongpressIndicator::LongpressIndicator(
    ZanUIDisplay* display, ZanUIEffectManager* effects, ZanUIComponentFactory* factory)
    : ZanUIComponent(display)
    , m_effects(effects)
    , m_sprite(new ZanUINodeSprite(display, nullptr))
{
    // Centred, so that the position start() works out is the middle of the picture.
    m_sprite->setAlignment(kAlignCentre | kAlignMiddle);
    // Without its frames the indicator shows nothing rather than a white square.
    m_sprite->setDrawUntextured(false);
    addChild(m_sprite);
    int loaded = 0;
    // A failed load leaves its slot and the later ones null; nextFrame then sets a null texture,
    // for which the sprite draws nothing.
    while (factory && loaded < kFrames) {
        std::wstring name = resourcePath(L"longpress\\lp" + std::to_wstring(loaded + 1) + L".png");
        if (FAILED(factory->loadTexture(name, 0, &m_frames[loaded], false, 0, 0, ZanUIDisplay::kSizeExact))) break;
        ++loaded;
    }
    if (loaded == kFrames) hide();
}

void LongpressIndicator::release()
{
    stopTimer();
    // The sprite lets go of its texture before the cache gets it back. Emptied slots keep a second
    // call from releasing a frame twice.
    m_sprite->setTexture(nullptr, ZanUINodeSprite::kModulate);
    for (ZanUITexture*& frame : m_frames) {
        if (frame) TextureCache::getInstance()->release(frame);
        frame = nullptr;
    }
    ZanUIComponent::release();
}

void LongpressIndicator::setLayer(UINT layer)
{
    ZanUIComponent::setLayer(layer);
    m_sprite->setLayer(layer);
}

void LongpressIndicator::show()
{
    m_sprite->setFlags(kFlagVisible, false);
}

void LongpressIndicator::hide()
{
    // Only the sprite's flag changes. The timer runs on, and update() still ends it after the last
    // frame.
    m_sprite->clearFlags(kFlagVisible, false);
}

void LongpressIndicator::stopTimer()
{
    if (m_timer) m_timer->stop();
    m_timer = nullptr;
}

void LongpressIndicator::start(LONG duration, const POINT& point)
{
    m_frameIndex = 0;
    m_duration = duration;
    m_startTick = GetTickCount();
    // An animation of an earlier press ends here, also when this one shows nothing.
    stopTimer();
    // Signed: a press shorter than the delay has no period.
    LONG period = (duration - kDelay) / kFrames;
    // A press of 1000 ms gives (1000 - 200) / 8 = 100 ms, so the frames come at 300, 400 and so on
    // up to 1000 ms.
    if (period < 1 || m_effects == nullptr) return;
    // Transparent until nextFrame sets full alpha, so the last picture of an earlier run is not
    // seen during the delay.
    m_sprite->setAlpha(0);
    show();
    auto* callback = new (std::nothrow) ZanUIEffectCallback<LongpressIndicator>(this, &LongpressIndicator::onTimer);
    if (callback == nullptr) return;
    ZanUITimerEffect* timer = nullptr;
    if (FAILED(m_effects->startTimerEffect(callback, &timer))) {
        // No effect has taken the callback over, so it is still this method's to delete.
        delete callback;
        return;
    }
    timer->setPeriod(period, kDelay);
    m_effects->add(timer, nullptr);
    m_timer = timer;
    // The point in the parent's coordinates: the parent's window position is its world translation from the
    // window's centre.
    LONG parentX = 0;
    LONG parentY = 0;
    if (ZanUINode* parent = getParent()) {
        if (parent->testFlags(kFlagDirty)) parent->updateTransform();
        const LONG* world = parent->getWorldMatrix();
        parentX = world[12];
        parentY = world[13];
    }
    LONG halfWidth = getDisplay() ? fixedFromInt(getDisplay()->getWidth()) / 2 : 0;
    LONG halfHeight = getDisplay() ? fixedFromInt(getDisplay()->getHeight()) / 2 : 0;
    // In a window 800 pixels wide, with the parent at its centre, point.x = 500 gives 500 - (0 +
    // 400) = 100, in 16.16.
    setPosition(fixedFromInt(point.x) - (parentX + halfWidth), fixedFromInt(point.y) - (parentY + halfHeight), 0);
    m_point = point;
}

void LongpressIndicator::restart(LONG duration)
{
    start(duration, m_point);
}

void LongpressIndicator::onTimer(int event, ZanUIEffect* effect)
{
    // The frames follow the periods; the started event at the end of the delay shows nothing yet.
    if (event == IZanUIEffectCallback::kValueChanged) nextFrame();
}

void LongpressIndicator::nextFrame()
{
    m_sprite->setAlpha(kFixedOne);
    if (m_frameIndex < kFrames) {
        m_sprite->setTexture(m_frames[m_frameIndex], ZanUINodeSprite::kModulate);
        m_sprite->setSize(kFrameSize, kFrameSize);
    }
    ++m_frameIndex;
}

void LongpressIndicator::update(LayerLists& lists)
{
    // The eighth nextFrame leaves the index at 8. The timer is stopped here and not in nextFrame,
    // which runs inside the timer's own callback.
    if (m_frameIndex > kFrames - 1) stopTimer();
    ZanUIComponent::update(lists);
}

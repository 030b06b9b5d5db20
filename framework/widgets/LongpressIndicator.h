// The progress animation shown at the finger while a list row is held: eight frames (lp1 to lp8 of the
// resource folder's "longpress" folder) one after another, so that the last is shown when the long press fires.
// Nothing is seen for the first 200 ms and one frame period; the owner hides the indicator when the press ends.
// One indicator is shared by the rows of the program. UI thread only.
#pragma once

#include "framework/ui/ZanUIComponent.h"

class ZanUIComponentFactory;
class ZanUIEffect;
class ZanUIEffectManager;
class ZanUINodeSprite;
class ZanUITexture;
class ZanUITimerEffect;

class LongpressIndicator : public ZanUIComponent {
public:
    static constexpr int kFrames = 8;
    static constexpr LONG kDelay = 200;
    static constexpr LONG kFrameSize = 200 << 16;

    // Loads the frames through the factory (stopping at the first that fails); the effect manager runs the
    // animation. Either may be null: no frames, or no animation.
    LongpressIndicator(ZanUIDisplay* display, ZanUIEffectManager* effects, ZanUIComponentFactory* factory);

    void update(LayerLists& lists) override;
    // Stops the animation; the frames go back to the texture cache.
    void release() override;
    void setLayer(UINT layer) override;

    virtual void show();
    virtual void hide();
    // Starts the animation for a press of that length (ms) at a window point; 207 ms or less shows nothing.
    virtual void start(LONG duration, const POINT& point);
    virtual void restart(LONG duration);
    virtual void nextFrame();

    ZanUINodeSprite* getSprite() const { return m_sprite; }
    ZanUITexture* getFrame(int index) const { return index >= 0 && index < kFrames ? m_frames[index] : nullptr; }
    UINT getFrameIndex() const { return m_frameIndex; }
    bool isAnimating() const { return m_timer != nullptr; }

protected:
    ~LongpressIndicator() override = default;

private:
    void onTimer(int event, ZanUIEffect* effect);
    void stopTimer();

    ZanUIEffectManager* m_effects;
    ZanUITexture* m_frames[kFrames] = {};
    ZanUINodeSprite* m_sprite;
    LONG m_duration = 0;
    UINT m_frameIndex = 0;
    ZanUITimerEffect* m_timer = nullptr;
    DWORD m_startTick = 0;
    POINT m_point {};
};

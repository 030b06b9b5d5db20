// A level from 0 to 14 shown as 14 segments between a minus and a plus button. A touch on the bar sets the level
// at the touched segment (each press, drag step and release counts); a held button steps the level at once and
// then every 200 ms; the button that points past an end is drawn at 0.4 and ends its press. Portrait lays the bar
// out across, landscape upwards.
#pragma once

#include "framework/ui/IZanUIComponentButtonListener.h"
#include "framework/ui/UIFocusableComponent.h"
#include "framework/widgets/VolumeSliderListener.h"

class ZanUIComponentButton;
class ZanUIComponentFactory;
class ZanUIEffect;
class ZanUIEffectManager;
class ZanUIInputManager;
class ZanUINodeSprite;
class ZanUITexture;
class ZanUITimerEffect;

class VolumeSlider : public UIFocusableComponent, public IZanUIComponentButtonListener {
public:
    static constexpr int kMaxLevel = 14;
    static constexpr int kSegments = 14;
    static constexpr DWORD kRepeatPeriod = 200;
    static constexpr LONG kDimmedAlpha = 26214;

    // A button or segment image that cannot be made ends the construction there: the slider is left without
    // what follows (buttons, segments, input).
    VolumeSlider(ZanUIDisplay* display, ZanUIInputManager* input, ZanUIEffectManager* effects,
        ZanUIComponentFactory* factory);

    void onTouch(UINT type, const POINT* point, DWORD time, bool* handled) override;
    // Leaves the input manager, stops the repeat, gives the segment images back to the cache.
    void release() override;
    void setLayer(UINT layer) override;
    // Lays the slider out for the orientation; the children are not told.
    void onOrientationChanged(bool landscape) override;

    virtual void setLevel(int level);
    virtual int getLevel() const { return m_level; }
    virtual void setListener(VolumeSliderListener* listener) { m_listener = listener; }
    virtual void increase();
    virtual void decrease();

    void onPressed(ZanUIComponentButton* button) override;
    void onReleased(ZanUIComponentButton* button) override;

    ZanUIComponentButton* getMinusButton() const { return m_minus; }
    ZanUIComponentButton* getPlusButton() const { return m_plus; }
    ZanUINodeSprite* getSegment(int index) const;
    ZanUITexture* getFilledTexture() const { return m_filled; }
    ZanUITexture* getEmptyTexture() const { return m_empty; }

protected:
    ~VolumeSlider() override = default;

private:
    ZanUIComponentButton* makeButton(const wchar_t* label);
    void applyLevel(int level);
    // Ends a press in progress, as a release outside the button does.
    static void endPress(ZanUIComponentButton* button);
    void stopRepeat();
    void onRepeat(int event, ZanUIEffect* effect);
    void levelFromPoint(const POINT& point);

    ZanUIInputManager* m_input;
    ZanUIEffectManager* m_effects;
    ZanUIComponentFactory* m_factory;
    int m_level = 0;
    ZanUIComponentButton* m_plus = nullptr;
    ZanUIComponentButton* m_minus = nullptr;
    ZanUINodeSprite* m_segments[kSegments] = {};
    ZanUITexture* m_filled = nullptr;
    ZanUITexture* m_empty = nullptr;
    ZanUITimerEffect* m_repeat = nullptr;
    int m_repeatStep = 0;
    VolumeSliderListener* m_listener = nullptr;
};

// The image button: up to 14 images (seven states, each for portrait and landscape, a landscape slot falling
// back to its portrait one), a label image inside it, a second pair of sprites to cross-fade a change of state
// over, three behaviours (push, latch, toggle) and three click policies (at the press, at the release, at the
// release with a long press after 500 ms of held frames).
//
// Its sprites, from the first child: label B, label (layer 5), state B, state; an earlier sibling is drawn over
// a later one, so each B sprite fades in over its partner. The images come from the texture cache and go back
// to it when the button is released. UI thread only, once attached.
#pragma once

#include "framework/ui/IZanUIComponentButtonListener.h"
#include "framework/ui/UIFocusableComponent.h"

#include <string>
#include <vector>

class ZanUIComponentFactory;
class ZanUIEffect;
class ZanUIEffectManager;
class ZanUIInputManager;
class ZanUIInterpolationEffect;
class ZanUINodeSprite;
class ZanUITexture;

class ZanUIComponentButton : public UIFocusableComponent {
public:
    static constexpr UINT kModePush = 0;
    static constexpr UINT kModeLatch = 1;
    static constexpr UINT kModeToggle = 2;

    static constexpr UINT kClickAtPress = 0;
    static constexpr UINT kClickAtRelease = 1;
    static constexpr UINT kClickAtReleaseWithLongPress = 2;

    // Image slots in portrait; the landscape slot of each is kLandscape further.
    static constexpr int kImageNormal = 0;
    static constexpr int kImageOn = 1;
    static constexpr int kImageFocused = 2;
    static constexpr int kImageFocusedOn = 3;
    static constexpr int kImageDisabled = 4;
    static constexpr int kImageLabel = 5;
    static constexpr int kImageLabelOn = 6;
    static constexpr int kLandscape = 7;
    static constexpr int kImageCount = 14;

    static constexpr DWORD kLongPressTime = 500;
    // A gap between frames this long restarts the long-press count.
    static constexpr DWORD kFrameGap = 1001;
    // The state image of a disabled button is drawn at this share of the alpha (0.45).
    static constexpr LONG kDisabledAlpha = 29491;

    // Registers with the input manager for keys and touch. The effect manager runs the cross-fades; the factory
    // loads the images. Any of them may be null (no input, no cross-fades, no loading).
    ZanUIComponentButton(
        ZanUIDisplay* display, ZanUIInputManager* input, ZanUIEffectManager* effects, ZanUIComponentFactory* factory);

    // The process-wide pressed offset (16.16) that buttons made later start with.
    static void setDefaultPressedOffset(LONG dx, LONG dy);

    // Makes the four sprites as children, with the button's alignment.
    void createSprites();
    // Loads the images of the slots whose names are not empty (a failed load leaves its slot empty); a button
    // without a size takes the first image's. Then shows the normal and the label image.
    void loadImages(const std::vector<std::wstring>& names);
    // The same with textures loaded already (null for an empty slot); each passes one cache reference to the
    // button.
    void showImages(ZanUITexture* const (&textures)[kImageCount]);

    void setListener(IZanUIComponentButtonListener* listener) { m_listener = listener; }
    void setMode(UINT mode) { m_mode = mode; }
    void setClickPolicy(UINT policy) { m_clickPolicy = policy; }
    // 0 swaps the images at once.
    void setCrossFadeDuration(DWORD milliseconds) { m_crossFadeDuration = milliseconds; }
    UINT getMode() const { return m_mode; }
    UINT getClickPolicy() const { return m_clickPolicy; }

    // A change is shown with a cross-fade.
    void setState(UINT state);
    UINT getState() const { return m_state; }
    bool isFading() const { return m_crossFade != nullptr; }
    // The state and label images for the state, focus, enabled flag and orientation, then the label's place.
    void updateImages(bool crossFade);
    void pressBegin();
    void pressEnd();
    ZanUITexture* getImage(int slot) const;
    ZanUINodeSprite* getStateSprite() const { return m_stateSprite; }
    ZanUINodeSprite* getLabelSprite() const { return m_labelSprite; }

    virtual void onEffectEvent(int event, ZanUIEffect* effect);
    // The button's size becomes its state image's.
    virtual void fitToImage();
    virtual void setFlipH(bool flip);
    virtual void setFlipV(bool flip);
    // Only for the label slots (kImageLabel, kImageLabelOn).
    virtual void setLabelImage(int slot, const std::wstring& name);
    virtual void setPressedOffset(LONG dx, LONG dy);
    virtual void getPressedOffset(LONG* dx, LONG* dy) const;
    // Where the label lies in each orientation, from centred, 16.16.
    virtual void setLabelPositions(LONG portraitX, LONG portraitY, LONG landscapeX, LONG landscapeY);
    virtual void layoutLabel();
    // Centres the label in the button's box, moved by (x, y).
    virtual void placeLabel(LONG x, LONG y);

    void onKey(UINT key, UINT state, bool* handled) override;
    void onTouch(UINT type, const POINT* point, DWORD time, bool* handled) override;
    // Counts a long press while the button is shown, then visits the subtree.
    void update(LayerLists& lists) override;
    // Leaves the input manager, stops a cross-fade, gives the images back to the cache, then releases the
    // subtree.
    void release() override;
    void setLayer(UINT layer) override;
    // Non-zero sizes go to the state sprite too; otherwise both take the state image's size.
    void setSize(LONG width, LONG height) override;
    void setAlignment(UINT flags) override;
    void onOrientationChanged(bool landscape) override;
    void setAlpha(LONG alpha) override;
    void activate() override;
    void deactivate() override;
    void enable() override;
    void disable() override;

protected:
    ~ZanUIComponentButton() override;

private:
    ZanUITexture* firstImage(const std::vector<int>& slots) const;
    std::vector<int> stateSlots() const;
    std::vector<int> labelSlots() const;
    bool landscape() const;
    void changeState(UINT state);
    void startCrossFade(ZanUITexture* stateImage, ZanUITexture* labelImage);
    // Brings a running cross-fade to its end state at once.
    void completeCrossFade();
    void beginCrossFade();
    void showCrossFade(LONG value);
    void endCrossFade();
    LONG stateAlpha() const;
    void setImage(int slot, ZanUITexture* texture);
    void releaseImage(int slot);

    UINT m_mode = kModePush;
    UINT m_state = 0;
    UINT m_clickPolicy = kClickAtRelease;
    ZanUINodeSprite* m_stateSprite = nullptr;
    ZanUINodeSprite* m_labelSprite = nullptr;
    ZanUINodeSprite* m_stateSpriteB = nullptr;
    ZanUINodeSprite* m_labelSpriteB = nullptr;
    DWORD m_crossFadeDuration = 0;
    ZanUIInterpolationEffect* m_crossFade = nullptr;
    ZanUIInputManager* m_input;
    ZanUIEffectManager* m_effects;
    ZanUIComponentFactory* m_factory;
    bool m_touchDown = false;
    bool m_focusedLook = false;
    IZanUIComponentButtonListener* m_listener = nullptr;
    ZanUITexture* m_images[kImageCount] = {};
    LONG m_pressedOffsetX;
    LONG m_pressedOffsetY;
    LONG m_portraitLabelX = 0;
    LONG m_portraitLabelY = 0;
    LONG m_landscapeLabelX = 0;
    LONG m_landscapeLabelY = 0;
    DWORD m_heldTime = 0;
    DWORD m_lastFrameTime = 0;
    bool m_longPressSent = false;
};

// The two-state buttons: a box image, a mark image shown while checked, and a text label beside them. A radio
// button only ever becomes checked by a tap; a check box flips. They follow the stylus and the Enter key while
// active, choose their images from six slots by pressed and focused, and tell a listener.
//
// The images are shared ones from the texture cache, given back when replaced or released.
#pragma once

#include "framework/ui/UIFocusableComponent.h"
#include "framework/widgets/IUIComponentStateButtonListener.h"

class ZanUIInputManager;
class ZanUINodeSprite;
class ZanUITexture;

class UIComponentStateButton : public UIFocusableComponent {
public:
    // Mark states.
    static constexpr UINT kChecked = 0;
    static constexpr UINT kUnchecked = 1;

    // Image slots.
    static constexpr int kImageNormal = 0;
    static constexpr int kImagePressed = 1;
    static constexpr int kImageFocused = 2;
    static constexpr int kImageFocusedPressed = 3;
    static constexpr int kImageMark = 4;
    static constexpr int kImageMarkPressed = 5;
    static constexpr int kImageCount = 6;

    // Pixels between the box and the label.
    static constexpr LONG kGap = 15;

    // Registers with the input manager (keys and stylus) when there is one.
    UIComponentStateButton(ZanUIDisplay* display, ZanUIInputManager* input, UINT radio);

    // The box sprite (layer 4), the hidden mark sprite (layer 5) and the label (any component; the factory makes
    // a text), all made children.
    void createParts(ZanUIComponent* label);
    // The loaded images (null for an empty slot); each passes one cache reference to the button. Then the
    // images are chosen and the button laid out around them.
    void setImages(ZanUITexture* const (&images)[kImageCount]);
    // Width: box + gap + label (without the gap when the label is empty); height: the taller of the two.
    void layout();

    void setListener(IUIComponentStateButtonListener* listener) { m_listener = listener; }
    UINT getMarkState() const { return m_markState; }
    bool isChecked() const { return m_markState == kChecked; }
    // Shows or hides the mark; the listener hears nothing.
    void setMarkState(UINT state);
    // false: the state changes at the press instead of the release.
    void setClickOnRelease(bool onRelease) { m_clickOnRelease = onRelease; }
    bool isPressed() const { return m_up == 0; }
    bool isRadio() const { return m_radio != 0; }
    ZanUINodeSprite* getBoxSprite() const { return m_boxSprite; }
    ZanUINodeSprite* getMarkSprite() const { return m_markSprite; }
    ZanUIComponent* getLabel() const { return m_label; }
    ZanUITexture* getImage(int slot) const { return slot >= 0 && slot < kImageCount ? m_images[slot] : nullptr; }

    // A radio button becomes checked; a check box flips. The listener hears a change.
    void toggle();
    // The box and mark images for the pressed and focused situation.
    void updateImages();

    void onKey(UINT key, UINT state, bool* handled) override;
    void onTouch(UINT type, const POINT* point, DWORD time, bool* handled) override;
    // Leaves the input manager and gives the images back.
    void release() override;
    void setLayer(UINT layer) override;
    // The label gets the width left beside the box, when some is left.
    void setSize(LONG width, LONG height) override;
    void setAlignment(UINT flags) override;
    void setAlpha(LONG alpha) override;
    void activate() override;
    void deactivate() override;

protected:
    ~UIComponentStateButton() override = default;

private:
    ZanUITexture* firstImage(std::initializer_list<int> slots) const;
    void press();
    void lift();

    UINT m_radio;
    UINT m_markState = kUnchecked;
    UINT m_up = 1;
    bool m_clickOnRelease = true;
    ZanUIComponent* m_label = nullptr;
    ZanUIInputManager* m_input;
    bool m_tracking = false;
    bool m_focused = false;
    IUIComponentStateButtonListener* m_listener = nullptr;
    ZanUINodeSprite* m_boxSprite = nullptr;
    ZanUINodeSprite* m_markSprite = nullptr;
    ZanUITexture* m_images[kImageCount] = {};
};

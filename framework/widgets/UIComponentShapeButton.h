// A button drawn from two textures: a colour texture and, as a second layer over it, a mask with its own texture
// coordinates. With an input manager it follows the stylus and tells its listener; state is 1 while a press is
// inside. The textures are shared ones from the texture cache, given back when replaced or released.
#pragma once

#include "framework/ui/ZanUIComponent.h"
#include "framework/widgets/IUIComponentShapeButtonListener.h"

class ZanUIInputManager;
class ZanUINodeSprite;
class ZanUITexture;

class UIComponentShapeButton : public ZanUIComponent {
public:
    // With an input manager the button registers for the stylus.
    UIComponentShapeButton(ZanUIDisplay* display, ZanUIInputManager* input);

    // Either may be null; each caller's cache reference passes to the button and the old ones are given back.
    void setTextures(ZanUITexture* colour, ZanUITexture* mask);
    void setListener(IUIComponentShapeButtonListener* listener) { m_listener = listener; }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    bool isEnabled() const { return m_enabled; }
    UINT getState() const { return m_state; }
    bool isPressed() const { return m_pressed; }
    ZanUINodeSprite* getSprite() const { return m_sprite; }
    ZanUITexture* getColourTexture() const { return m_colour; }
    ZanUITexture* getMaskTexture() const { return m_mask; }

    void onTouch(UINT type, const POINT* point, DWORD time, bool* handled) override;
    // Leaves the input manager and gives the textures back.
    void release() override;
    void setLayer(UINT layer) override;
    // A side of 0 takes the colour texture's pixel size.
    void setSize(LONG width, LONG height) override;
    void setAlignment(UINT flags) override;
    void setAlpha(LONG alpha) override;

protected:
    ~UIComponentShapeButton() override = default;

private:
    UINT m_state = 0;
    ZanUINodeSprite* m_sprite;
    ZanUITexture* m_colour = nullptr;
    ZanUITexture* m_mask = nullptr;
    ZanUIInputManager* m_input;
    IUIComponentShapeButtonListener* m_listener = nullptr;
    bool m_pressed = false;
    bool m_enabled = true;
};

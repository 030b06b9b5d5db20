// A single image: one sprite showing one shared texture from the texture cache (given back when it is replaced or
// the image is released). The factory makes it for image descriptions (kinds 1 and 2) and attaches the sprite
// when the image has loaded.
#pragma once

#include "framework/ui/ZanUIComponent.h"

class ZanUINodeSprite;
class ZanUITexture;

class ZanUIComponentImage : public ZanUIComponent {
public:
    explicit ZanUIComponentImage(ZanUIDisplay* display);

    // The sprite the factory made; not a child until the factory attaches it.
    void setSprite(ZanUINodeSprite* sprite) { m_sprite = sprite; }
    ZanUINodeSprite* getSprite() const { return m_sprite; }
    ZanUITexture* getTexture() const { return m_texture; }

    // The texture becomes the sprite's only layer; the caller's cache reference passes to the image, and the
    // old texture is given back. Null leaves the sprite without a layer.
    void setTexture(ZanUITexture* texture);
    void setFlipH(bool flip);

    // Gives the texture back; a sprite that never became a child goes with the image.
    void release() override;
    void setLayer(UINT layer) override;
    // A side of 0 takes the texture's pixel size, for the image and its sprite.
    void setSize(LONG width, LONG height) override;
    void setAlignment(UINT flags) override;
    // The sprite's alpha; the image keeps the value too, so getAlpha answers it.
    void setAlpha(LONG alpha) override;

protected:
    ~ZanUIComponentImage() override = default;

private:
    ZanUINodeSprite* m_sprite = nullptr;
    ZanUITexture* m_texture = nullptr;
};

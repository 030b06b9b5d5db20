// A glow frame around another node: a back sprite, the content node, then a front sprite, so that the content is
// drawn between the two. Hit tests are the content's. The textures are shared ones from the texture cache, given
// back when replaced or released; a sprite without a texture is hidden.
#pragma once

#include "framework/ui/ZanUIComponent.h"

class ZanUINodeSprite;
class ZanUITexture;

class UIComponentHalo : public ZanUIComponent {
public:
    explicit UIComponentHalo(ZanUIDisplay* display);

    // The node becomes a child (drawn between the sprites); an earlier content is released.
    void setContent(ZanUINode* content);
    ZanUINode* getContent() const { return m_content; }
    // Either may be null; each caller's cache reference passes to the halo and the old ones are given back.
    void setTextures(ZanUITexture* front, ZanUITexture* back);
    ZanUINodeSprite* getFrontSprite() const { return m_front; }
    ZanUINodeSprite* getBackSprite() const { return m_back; }

    // False without content.
    bool hitTest(const POINT& point) const override;
    // Gives the textures back; the content goes with the halo.
    void release() override;
    void setLayer(UINT layer) override;
    // Both sprites; a side of 0 takes the front texture's pixel size, or the back one's without a front texture.
    void setSize(LONG width, LONG height) override;
    void setAlignment(UINT flags) override;
    void setAlpha(LONG alpha) override;

protected:
    ~UIComponentHalo() override = default;

private:
    static void show(ZanUINodeSprite* sprite, ZanUITexture* texture);

    ZanUINodeSprite* m_front;
    ZanUINodeSprite* m_back;
    ZanUITexture* m_frontTexture = nullptr;
    ZanUITexture* m_backTexture = nullptr;
    ZanUINode* m_content = nullptr;
};

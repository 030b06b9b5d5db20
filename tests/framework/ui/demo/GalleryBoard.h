// One of every kind of component the factory makes, with the skin of the device's "Resources" and real texts,
// laid out on one screen so that a screenshot shows the toolkit. Made with the UI system's factory.
#pragma once

#include "framework/ui/ZanUIComponent.h"

#include <string>

class UIComponentScrollIndicator;
class ZanUIComponentFactory;
struct ZanUIComponentDesc;

class GalleryBoard final : public ZanUIComponent {
public:
    // Builds every part at once; a part the factory cannot make is left out (and printed).
    GalleryBoard(ZanUIDisplay* display, ZanUIComponentFactory* factory, UINT layer);

    void update(LayerLists& lists) override;

private:
    ~GalleryBoard() override = default;

    // The component of the description (alignment left and top) with its box's top-left corner at the window
    // pixel; null when it could not be made.
    ZanUIComponent* add(ZanUIComponentDesc desc, LONG left, LONG top);
    // The component with its box's top-left corner at the window pixel, on the board's layer, as a child.
    void place(ZanUIComponent* component, LONG left, LONG top);
    // A caption in the small face under a part.
    void caption(const std::wstring& text, LONG left, LONG top);
    static std::wstring resource(const std::wstring& name);

    ZanUIComponentFactory* m_factory;
    UINT m_layer;
    UIComponentScrollIndicator* m_scrollIndicator = nullptr;
};

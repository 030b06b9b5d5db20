// The gallery's second sheet: the lists and bars of the toolkit with real rows: a bar of tabs, a scrollable list
// with its scroll indicator and a paged list with its arrow control, drawn with the device's skin.
#pragma once

#include "framework/ui/ZanUIComponent.h"

#include <string>

class ZanUIComponentFactory;
class ZanUIEffectManager;
class ZanUIInputManager;

class GalleryListsBoard final : public ZanUIComponent {
public:
    GalleryListsBoard(ZanUIDisplay* display, ZanUIInputManager* input, ZanUIEffectManager* effects,
        ZanUIComponentFactory* factory, UINT layer);

private:
    ~GalleryListsBoard() override = default;

    // The component with its box's top-left corner at the window pixel, on the board's layer, as a child.
    void place(ZanUIComponent* component, LONG left, LONG top);
    // A row of the lists: a text of that size from the factory; null when it could not be made.
    ZanUIComponent* row(const std::wstring& text, LONG width, LONG height);

    ZanUIComponentFactory* m_factory;
    UINT m_layer;
};

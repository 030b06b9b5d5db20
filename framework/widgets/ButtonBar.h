// A row or a column of image buttons in equal cells, of which one is selected at a time, like the tabs of a tab
// bar. Buttons are told apart by their component tags; every change of selection is reported by tag to the
// listeners, and touching the selected latch button again reports its tag as both new and old.
#pragma once

#include "framework/ui/IZanUIComponentButtonListener.h"
#include "framework/ui/UIFocusableComponent.h"
#include "framework/widgets/IButtonBarListener.h"

#include <vector>

class ZanUIComponentButton;

class ButtonBar : public UIFocusableComponent, public IZanUIComponentButtonListener {
public:
    static constexpr UINT kLayoutRow = 0;
    static constexpr UINT kLayoutColumn = 1;

    // 480 x 68 at first.
    explicit ButtonBar(ZanUIDisplay* display);

    // Only a button is taken (the bar becomes its listener); any other node is released, since it was handed
    // over.
    void addChild(ZanUINode* child) override;
    // Lays the buttons out in equal cells.
    void setSize(LONG width, LONG height) override;
    void setAlignment(UINT flags) override;
    void activate() override;
    int findFocusable(int direction) const override;
    virtual void notifySelectionChanged(int newTag, int oldTag);

    // Applied at the next setSize.
    void setLayoutMode(UINT mode) { m_layoutMode = mode == kLayoutColumn ? kLayoutColumn : kLayoutRow; }
    // Null and listeners present already are ignored.
    void addListener(IButtonBarListener* listener);
    // Neither tells the listeners.
    void selectByTag(int tag);
    void deselectAll();

    void onStateChanged(ZanUIComponentButton* button, UINT state) override;
    void onPressed(ZanUIComponentButton* button) override;
    void onReleased(ZanUIComponentButton* button) override;

protected:
    ~ButtonBar() override = default;

private:
    ZanUIComponentButton* buttonAt(int index) const;
    bool isChild(const ZanUIComponentButton* button) const;
    void reportReselect(ZanUIComponentButton* button, UINT clickPolicy);

    std::vector<IButtonBarListener*> m_listeners;
    UINT m_layoutMode = kLayoutRow;
    bool m_addingButton = false;
};

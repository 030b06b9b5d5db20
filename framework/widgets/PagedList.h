// A list that moves by whole items and pages, never by dragging: the Up and Down keys and its arrow control move
// it one item or one page with the spring, and it always comes to rest with an item's top at the top of the view.
// Items that the view cuts at an edge are drawn faded by the part that is cut off.
//
// Position reports go to the listener (the control) on the thread of the list's frames; a change made on another
// thread is reported at the list's next frame, so the control changes its buttons on the UI thread only.
#pragma once

#include "framework/widgets/IPagedListControlListener.h"
#include "framework/widgets/IPagedListListener.h"
#include "framework/widgets/UIComponentScrollableList.h"

class PagedList : public UIComponentScrollableList, public IPagedListControlListener {
public:
    // Registers for keys, touch and characters (replacing the list's registration for touch).
    PagedList(ZanUIDisplay* display, ZanUIInputManager* input);

    void onKey(UINT key, UINT state, bool* handled) override;
    // Only taps go on, to the item under the point.
    void onTouch(UINT type, const POINT* point, DWORD time, bool* handled) override;
    void removeChild(ZanUINode* child, bool destroy) override;
    void removeAllChildren() override;
    void update(LayerLists& lists) override;
    void setSize(LONG width, LONG height) override;
    void addItem(ZanUIComponent* item, bool plainChild) override;
    // Null entries are skipped; one recount for all. Any thread.
    virtual void addItems(ZanUIComponent* const* items, bool plainChild, int count);
    virtual void setPagedListListener(IPagedListListener* listener);

    void onControlCommand(int command) override;

    int getCurrentIndex();
    int getLastIndex();

protected:
    ~PagedList() override = default;

private:
    // All under the list lock.
    void clampIndex();
    void notifyPosition();
    void previousItem();
    void nextItem();
    void previousPage();
    void nextPage();
    void updatePageCount();
    void scrollToCurrent();
    void fadeCutItems();

    IPagedListListener* m_pagedListener = nullptr;
    int m_currentIndex = 0;
    int m_lastIndex = 0;
    bool m_positionPending = false;
};

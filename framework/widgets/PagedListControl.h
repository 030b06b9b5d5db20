// The arrow buttons of a paged list: a short tap moves one page, an arrow held down steps item by item with an
// accelerating repeat (400 ms, then 150, 145, ... 5 ms, then once a frame). The control hides itself when
// everything fits in one view, and dims and disables the arrow that points past an end.
#pragma once

#include "framework/ui/IZanUIComponentButtonListener.h"
#include "framework/ui/UIFocusableComponent.h"
#include "framework/widgets/IPagedListControlListener.h"
#include "framework/widgets/IPagedListListener.h"

class ZanUIComponentButton;
class ZanUIComponentFactory;
class ZanUIEffectManager;
class ZanUIInputManager;

class PagedListControl : public UIFocusableComponent, public IZanUIComponentButtonListener, public IPagedListListener {
public:
    static constexpr DWORD kFirstDelay = 400;
    static constexpr DWORD kRepeatInterval = 150;
    static constexpr DWORD kIntervalStep = 5;
    // The down arrow lies this far below the up arrow's bottom.
    static constexpr LONG kArrowGap = 118 << 16;
    // An arrow pointing past an end (0.4).
    static constexpr LONG kDimmedAlpha = 26214;

    // The buttons get the input, effect and factory given here; without images the control has no buttons.
    PagedListControl(ZanUIDisplay* display, ZanUIInputManager* input, ZanUIEffectManager* effects,
        ZanUIComponentFactory* factory);

    void setListener(IPagedListControlListener* listener) { m_listener = listener; }
    void update(LayerLists& lists) override;
    void onPressed(ZanUIComponentButton* button) override;
    void onReleased(ZanUIComponentButton* button) override;
    void onListPosition(bool isFirst, bool isLast) override;

    bool isUpPressed() const;
    bool isDownPressed() const;
    ZanUIComponentButton* getUpButton() const { return m_up; }
    ZanUIComponentButton* getDownButton() const { return m_down; }

protected:
    ~PagedListControl() override = default;

private:
    bool createButtons(ZanUIInputManager* input, ZanUIEffectManager* effects, ZanUIComponentFactory* factory);
    ZanUIComponentButton* makeButton(ZanUIInputManager* input, ZanUIEffectManager* effects,
        ZanUIComponentFactory* factory, const wchar_t* normal, const wchar_t* pressed);
    void command(int command);
    static void showEnd(ZanUIComponentButton* button, bool atEnd);

    IPagedListControlListener* m_listener = nullptr;
    ZanUIComponentButton* m_up = nullptr;
    ZanUIComponentButton* m_down = nullptr;
    bool m_holding = false;
    DWORD m_pressTime = 0;
    DWORD m_currentInterval = 0;
    DWORD m_nextStepTime = 0;
};
